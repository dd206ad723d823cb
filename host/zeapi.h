// zeapi: starting the project object model, logging in, and the services
// of the estimating application that the module calls. Includes the whole
// object model (zebase.h, zelist.h).
#pragma once

#include "zebase.h"

// Starts the platform. The projects root is the setting ZE_PROJECTS_DIR
// (default: the current folder). Nonzero on success.
int zeInitialize(const char* appName);

// Logs in a user listed in the file "users" of the projects root (one name
// per line); *user receives the user's line number (from 1). Nonzero on
// success; 0 (and *user left alone) for a user not listed, or before
// zeInitialize.
int zeLogin(const char* userName, long* user);

// Ends the platform: logs every user out.
void zeTerminate();

// The name of a logged-in user, or null.
const char* zeUserName(long user);

class CzeQWTLib {
 public:
  // Records on `costAttribute` of the object the currency that
  // `currencyAttribute` of the same object holds (its text). Nonzero on
  // success; 0 when either attribute is missing.
  static int SetProcCurrFacetInfo(CzeValueObject* object, const char* currencyAttribute,
                                  const char* costAttribute, void*);
};
