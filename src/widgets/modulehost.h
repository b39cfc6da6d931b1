#pragma once
// The seam between the main window and a subsystem. The main window is a ModuleHost: it owns
// the page control, the command strip beside it and the two pop-up menus. Each subsystem has
// one module class that creates its pages, commands and menu entries (with their permission
// checks) and places them through the host, so adding a subsystem touches the main window in
// one line.

#include <QObject>
#include <QString>

class QAbstractButton;
class QMenu;
class QWidget;

namespace zentavo {

class ModuleHost {
public:
    virtual ~ModuleHost() = default;

    // Adds a page after the pages already there.
    virtual void addPage(QWidget *page, const QString &title) = 0;
    // Adds a button to the command strip, before "系统&S".
    virtual void addCommand(QAbstractButton *button) = 0;
    // "统计报表&R" and "系统&S" menus; a module appends or inserts its entries.
    virtual QMenu *statisticsMenu() = 0;
    virtual QMenu *systemMenu() = 0;
    // The parent of the module's modal windows.
    virtual QWidget *window() = 0;
};

class SubsystemModule : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Creates the module's windows and places its pages, commands and entries.
    virtual void install(ModuleHost &host) = 0;
    // The main window became active again (the document's activation re-opens data sets).
    virtual void activated() {}
};

} // namespace zentavo
