#pragma once

#include "app/console/consolereport.h"
#include "engine/host/dialogs.h"

namespace pantilo {

// The dialogs of the command line: nothing is asked, and every report the split run or the
// folder walk would show in a box becomes a line of the console report.
class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(ConsoleReport& report) : m_report(report) {}

    void message(const QString& text, const QString& title, MessageIcon icon) override;
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString askForText(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFileNames(const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}

private:
    ConsoleReport& m_report;
};

} // namespace pantilo
