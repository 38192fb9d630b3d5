#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Windows constructed by class name. A window class registers itself under its
// class name (QX_REGISTER_WINDOW in its .cpp); a frame then constructs it by that
// name without knowing the class. Names compare without regard to letter case.
//
// Construction is two-phase: the factory only runs the C++ constructor (the
// window's layout and controls); the caller then runs the window's own creation
// step, so that overrides in a subclass take part in it.
namespace WindowFactory {

using Creator = std::function<QWidget *(QWidget *owner)>;

// Registers a class; a later registration under the same name replaces the
// earlier one. Returns true, so that it can initialise a static.
bool registerClass(const QString &className, Creator creator);
// Removes a registration (tests).
void unregisterClass(const QString &className);
bool isRegistered(const QString &className);
// The registered names, sorted.
QStringList classNames();

// Runs the registered constructor with the owner; nullptr when the name is not
// registered. Exceptions of the constructor reach the caller.
QWidget *construct(const QString &className, QWidget *owner);

// The text shown when a window that is not part of this program is asked for.
QString notAvailableText(const QString &className);

} // namespace WindowFactory

// Registers Class under its own name with a constructor taking the owner. Put it
// in the class's .cpp, at file scope, on a line of its own; the build collects
// these lines into one unit that runs every registration at start.
#define QX_REGISTER_WINDOW(Class)                                                                                  \
    void qxRegisterWindow_##Class()                                                                                \
    {                                                                                                              \
        WindowFactory::registerClass(QStringLiteral(#Class),                                                       \
                                     [](QWidget *owner) -> QWidget * { return new Class(owner); });                \
    }
