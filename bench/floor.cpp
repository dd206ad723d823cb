// The floor of the benchmark: a project file parsed and written back,
// indented by 2, by RapidJSON alone (its in-memory document and pretty
// writer), with nothing else done.
//
//   bench_floor IN OUT
#include <rapidjson/document.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bench_floor IN OUT\n";
    return 2;
  }
  // The file is read whole in one call, as a fast reader would.
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  if (!in) return 1;
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return 1;
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  if (doc.HasParseError()) return 1;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  char buffer[64 * 1024];
  rapidjson::FileWriteStream stream(out, buffer, sizeof buffer);
  rapidjson::PrettyWriter<rapidjson::FileWriteStream> writer(stream);
  writer.SetIndent(' ', 2);
  doc.Accept(writer);
  stream.Flush();
  return std::fclose(out) == 0 ? 0 : 1;
}
