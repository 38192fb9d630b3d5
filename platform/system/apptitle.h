#pragma once
// The application title: the text of the task-bar entry and of message and error
// boxes. Kept here, not as Qt's application display name: Qt appends that name to
// the caption of every window whose caption does not end with it
// ("用户登录[...] — 管理系统"), and captions must read as they are set.
#include <QString>

namespace AppTitle {
void set(const QString &title);
// The title set, or the application name while none is.
QString get();
} // namespace AppTitle
