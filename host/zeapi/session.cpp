// Starting the platform, logging users in, and the list of open projects.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "model.h"
#include "textnum32.h"
#include "zeapi.h"

namespace {

struct Session {
  bool started = false;
  std::string root;
  std::map<long, std::string> users;  // logged in, by user number
};

Session& TheSession() {
  static Session session;
  return session;
}

std::vector<zemodel::Document*>& OpenList() {
  static std::vector<zemodel::Document*> open;
  return open;
}

// The line number (from 1) of `name` in the users file, or 0.
long UserNumber(const std::string& root, std::string_view name) {
  std::ifstream users(std::filesystem::path(root) / "users");
  std::string line;
  for (long number = 1; std::getline(users, line); ++number) {
    // A file saved by some editors starts with a UTF-8 byte order mark.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (zemodel::TrimBlanks(line) == name) return number;
  }
  return 0;
}

}  // namespace

namespace zemodel {

void RegisterDocument(Document* doc) { OpenList().push_back(doc); }

void UnregisterDocument(Document* doc) {
  auto& open = OpenList();
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (*it == doc) {
      open.erase(it);
      return;
    }
  }
}

const std::vector<Document*>& OpenDocuments() { return OpenList(); }

const std::string& ProjectsRoot() { return TheSession().root; }

}  // namespace zemodel

int zeInitialize(const char* /*appName*/) {
  namespace fs = std::filesystem;
  Session& session = TheSession();
  const char* setting = std::getenv("ZE_PROJECTS_DIR");
  const std::string root = setting && *setting ? setting : ".";
  std::error_code error;
  // Kept absolute, so that a later change of the current folder does not
  // move the projects.
  const fs::path absolute = fs::absolute(root, error);
  if (error || !fs::is_directory(absolute, error)) {
    m_printf("Projects folder %s is not a folder", root.c_str());
    return 0;
  }
  session.root = absolute.lexically_normal().string();
  session.started = true;
  return 1;
}

int zeLogin(const char* userName, long* user) {
  Session& session = TheSession();
  if (!session.started || !userName || !*userName || !user) return 0;
  const long number = UserNumber(session.root, userName);
  if (number == 0) return 0;
  session.users[number] = userName;
  *user = number;
  return 1;
}

void zeTerminate() {
  Session& session = TheSession();
  session.users.clear();
  session.started = false;
}

const char* zeUserName(long user) {
  const Session& session = TheSession();
  const auto found = session.users.find(user);
  return found == session.users.end() ? nullptr : found->second.c_str();
}
