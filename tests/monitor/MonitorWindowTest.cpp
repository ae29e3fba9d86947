// The monitor's window on the offscreen platform: what a teacher sees at the usual screen sizes.
#include "MonitorWindow.h"
#include "CsvExport.h"
#include "RunTableModel.h"
#include "support/ExamFiles.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro::monitor {
namespace {

TEST(MonitorWindowTest, EveryColumnIsInSightAndAStoredMessageReachesItsRow) {
    QTemporaryDir dir;
    MonitorStore store(dir.filePath(QStringLiteral("monitor.sqlite")));
    // Ten minutes back, so that the latest message stored below, at 65 s, still lies in the past.
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-600);
    const char* const names[] = {"Иванов Иван", "Константинопольская Александра Владимировна", "=1+2", "Петров"};
    qint64 last = 0;
    for (int i = 0; i < 40; ++i) {
        last = store.OpenConnection(QStringLiteral("192.168.100.%1").arg(100 + i), at);
        store.StoreMessage(last,
                           QByteArray::fromStdString(test::Cp1251Text(std::string("INFO!!0@") + names[i % 4] +
                                                                      "@10А@Физика, механика и оптика@25@")),
                           at.addSecs(i));
        // Run i gets i % 26 answers, from none up to all 25 questions, so the columns hold short
        // and long texts.
        for (int q = 0; q < i % 26; ++q)
            store.StoreMessage(last,
                               "ANSWER0@" + QByteArray::number(q) + "@" + QByteArray::number(q) + "@" +
                                   QByteArray::number(q % 3) + "@",
                               at.addSecs(i + q));
        if (i % 5 == 0)
            store.StoreMessage(last, "RESULT0@" + QByteArray::number(2 + i % 4) + "@", at.addSecs(i + 30));
    }
    // Created after the runs are stored, so its first rows come from the database and not from
    // notifications.
    MonitorWindow window(store, QStringLiteral("Listening on port 2578"));
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        window.resize(size);
        window.show();
        // Lets the resize and layout events run; before that the widths measured below would not
        // belong to this size.
        QCoreApplication::processEvents();
        // With KAVRO_GRAB set to a directory, the window's picture is saved there for a look.
        if (qEnvironmentVariableIsSet("KAVRO_GRAB"))
            window.grab().save(qEnvironmentVariable("KAVRO_GRAB") +
                               QStringLiteral("/monitor-%1x%2.png").arg(size.width()).arg(size.height()));
        QTableView& table = window.Table();
        QHeaderView* header = table.horizontalHeader();
        // The columns together fit the viewport, so nobody has to scroll sideways; the checks
        // after it keep them from fitting by squeezing names or titles.
        EXPECT_LE(header->length(), table.viewport()->width()) << size.width();
        EXPECT_GE(header->sectionSize(NameColumn), 110) << size.width();
        for (int column = 0; column < RunColumnCount; ++column)
            EXPECT_GE(header->sectionSize(column),
                      header->fontMetrics().horizontalAdvance(RunColumnTitles()[column]) + 8)
                << column << " at " << size.width();
    }
    // The latest runs are in sight.
    QTableView& table = window.Table();
    EXPECT_EQ(table.verticalScrollBar()->value(), table.verticalScrollBar()->maximum());

    // `last` is run 39, which has 39 % 26 = 13 answers and no result, so this answer is its 14th.
    // The store is written first, then the window is told, and ShowChanges() brings the row up to
    // date without waiting for a timer.
    window.MessageStored(store.StoreMessage(last, "ANSWER0@30@30@1@", QDateTime::currentDateTimeUtc()));
    window.ShowChanges();
    // The row is looked up by the run's id, since a row number is not an id.
    const int row = window.Model().RowOf(store.Runs().back().Id);
    EXPECT_EQ(window.Model().data(window.Model().index(row, AnsweredColumn)).toString(), QStringLiteral("14 of 25"));
}

} // namespace
} // namespace kavro::monitor
