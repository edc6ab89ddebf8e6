#pragma once
// "日志": administrators open the operation-log viewer with the current retention choice,
// and the viewer's "应用" stores a new choice; other users get the rights error.

#include <functional>

class QWidget;

namespace vx {

class OperationLog;
class UserMgr;

// How the viewer is shown: the retention index and the callback for "应用".
using LogViewerOpener = std::function<void(int retention, std::function<void(int)> apply)>;

// The console's viewer (showLoginfoView over the log database).
LogViewerOpener defaultLogViewerOpener(QWidget* parent);

// True when the viewer was opened.
bool openLogViewer(OperationLog& log, const UserMgr& users, const LogViewerOpener& opener);

}  // namespace vx
