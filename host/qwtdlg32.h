// qwtdlg32: the error list dialog.
//
// The default sink prints the lines of the file as a numbered list on
// standard error. Hosts and tests set their own sink. Not thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Lists the non-empty lines of `file` for the user. Gives the sink's result
// (1 for the default sink), or 0 when the file cannot be read.
int qwt_dlgs_show_scale_errors(void* owner, const char* file);

// The window that owns dialogs of the calling thread; none on this platform.
void* GetActiveWindow();

// A sink gets the owner, the file and its non-empty lines, and gives the
// dialog's result. An empty function restores the default sink. Returns the
// sink that was in place.
using ErrorListSink =
    std::function<int(void* owner, const char* file, const std::vector<std::string>& lines)>;
ErrorListSink qwt_set_error_list_sink(ErrorListSink sink);
