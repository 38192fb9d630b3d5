/*
 * Holds a fixed table of desktop accessories and starts one by its menu component name. The table
 * is built on the first call to accessories() and shared by reference after that. startAccessory
 * walks the table and picks the entry whose name matches. On Windows it launches that entry's
 * single command; elsewhere it probes the candidates in order through Shell::findProgram and
 * starts the first one found.
 */
#include "core/Accessories.h"

#include "system/shell.h"

const QList<Accessory> &accessories()
{
    // A function-local static, built once on the first call; the returned reference stays valid
    // for the rest of the run. In each command list the program comes first and its arguments
    // follow.
    static const QList<Accessory> list = {
        {QStringLiteral("N8"), QStringLiteral("计算器"), {QStringLiteral("Calc.exe")},
         {{QStringLiteral("gnome-calculator")}, {QStringLiteral("kcalc")}, {QStringLiteral("mate-calc")},
          {QStringLiteral("galculator")}, {QStringLiteral("qalculate-gtk")}, {QStringLiteral("xcalc")}}},
        {QStringLiteral("N9"), QStringLiteral("日期/时间"), {QStringLiteral("control.exe"), QStringLiteral("timedate.cpl")},
         {{QStringLiteral("gnome-control-center"), QStringLiteral("datetime")},
          {QStringLiteral("systemsettings"), QStringLiteral("kcm_clock")},
          {QStringLiteral("time-admin")}}},
        {QStringLiteral("N10"), QStringLiteral("记事本"), {QStringLiteral("Notepad.exe")},
         {{QStringLiteral("gnome-text-editor")}, {QStringLiteral("gedit")}, {QStringLiteral("kwrite")},
          {QStringLiteral("kate")}, {QStringLiteral("mousepad")}, {QStringLiteral("pluma")}, {QStringLiteral("xed")},
          {QStringLiteral("leafpad")}}},
        {QStringLiteral("N11"), QStringLiteral("画图"), {QStringLiteral("MSPaint.exe")},
         {{QStringLiteral("kolourpaint")}, {QStringLiteral("pinta")}, {QStringLiteral("mtpaint")},
          {QStringLiteral("drawing")}, {QStringLiteral("gimp")}}},
        {QStringLiteral("N12"), QStringLiteral("写字板"), {QStringLiteral("Write.exe")},
         {{QStringLiteral("abiword")}, {QStringLiteral("lowriter")}, {QStringLiteral("libreoffice"), QStringLiteral("--writer")},
          {QStringLiteral("gnome-text-editor")}, {QStringLiteral("gedit")}, {QStringLiteral("kwrite")}}},
        {QStringLiteral("N13"), QStringLiteral("资源管理器"), {QStringLiteral("Explorer.exe"), QStringLiteral("/n,/e,C:\\")},
         {{QStringLiteral("nautilus"), QStringLiteral("/")}, {QStringLiteral("dolphin"), QStringLiteral("/")},
          {QStringLiteral("thunar"), QStringLiteral("/")}, {QStringLiteral("nemo"), QStringLiteral("/")},
          {QStringLiteral("caja"), QStringLiteral("/")}, {QStringLiteral("pcmanfm"), QStringLiteral("/")},
          {QStringLiteral("xdg-open"), QStringLiteral("/")}}},
    };
    return list;
}

void startAccessory(const QString &name)
{
    for (const Accessory &acc : accessories()) {
        if (acc.name != name)
            continue;
#ifdef Q_OS_WIN
        // first() is the program and mid(1) the rest, so {control.exe, timedate.cpl} starts
        // control.exe with the single argument timedate.cpl.
        Shell::startProgram(acc.windowsCommand.first(), acc.windowsCommand.mid(1));
#else
        for (const QStringList &c : acc.candidates) {
            // Only the program name is looked up, and an empty result moves on to the next
            // candidate: for N10, gedit is tried only when gnome-text-editor is not found.
            const QString program = Shell::findProgram(c.first());
            if (!program.isEmpty()) {
                Shell::startProgram(program, c.mid(1));
                return;
            }
        }
#endif
        // The first entry with the name ends the search, whether or not anything was started.
        return; // a failing start is not reported
    }
}
