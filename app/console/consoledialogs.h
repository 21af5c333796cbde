#pragma once

#include "app/console/consolereport.h"
#include "app/console/plainerrors.h"
#include "engine/host/dialogs.h"

namespace pantilo {

// The dialogs of the command line: nothing is asked, and every report the folder walk would
// show in a box becomes a line of the console report, its failures told in plain words.
class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(ConsoleReport& report) : m_report(report) {}

    void message(const QString& text, const QString& title, MessageIcon icon) override;
    void showErrorReport(const QString& text, int errorNumber, int systemError) override;
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString askForText(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFileNames(const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}

private:
    ConsoleReport& m_report;
};

} // namespace pantilo
