#include "RunTableModel.h"

#include "CsvExport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro::monitor {
namespace {

TEST(RunTableModelTest, RowsChangeInPlaceAndTheOldestLeaveTheTable) {
    QTemporaryDir dir;
    MonitorStore store(dir.filePath(QStringLiteral("monitor.sqlite")));
    const QDateTime at(QDate(2026, 12, 22), QTime(9, 0), Qt::UTC);
    std::vector<qint64> connections;
    for (int i = 0; i < 5; ++i) {
        connections.push_back(store.OpenConnection(QStringLiteral("10.0.0.%1").arg(i), at));
        store.StoreMessage(connections.back(), "INFO!!0@N" + QByteArray::number(i) + "@G@S@10@", at);
    }
    RunTableModel model(store, 3);
    model.Now = [&] { return at.addSecs(30); };
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, NameColumn)).toString(), QStringLiteral("N2"));

    int resets = 0;
    std::vector<std::pair<int, int>> changedRows;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        changedRows.emplace_back(from.row(), to.row());
    });

    // An answer touches its run's row and no other.
    const StoredMessage answer = store.StoreMessage(connections[3], "ANSWER0@0@0@1@", at.addSecs(20));
    model.RunChanged(answer.RunId);
    ASSERT_EQ(changedRows.size(), 1u);
    EXPECT_EQ(changedRows[0], std::make_pair(1, 1));
    EXPECT_EQ(model.data(model.index(1, AnsweredColumn)).toString(), QStringLiteral("1 of 10"));
    EXPECT_EQ(model.data(model.index(1, LastMessageColumn)).toString(), QStringLiteral("10 s ago"));

    // A new run comes in at the bottom and the oldest shown goes.
    const qint64 late = store.OpenConnection(QStringLiteral("10.0.0.9"), at);
    const StoredMessage info = store.StoreMessage(late, "INFO!!0@N9@G@S@10@", at);
    model.RunChanged(info.RunId);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.RowOf(info.RunId), 2);
    EXPECT_EQ(model.RowOf(answer.RunId), 0);
    EXPECT_EQ(model.data(model.index(0, NameColumn)).toString(), QStringLiteral("N3"));
    // A message of a run no longer shown changes nothing on screen.
    changedRows.clear();
    model.RunChanged(store.StoreMessage(connections[0], "ANSWER0@0@0@1@", at).RunId);
    EXPECT_TRUE(changedRows.empty());
    EXPECT_EQ(model.rowCount(), 3);

    // Time passes: the ageing cells of the rows asked for.
    model.Now = [&] { return at.addSecs(90); };
    model.Aged(1, 10);
    ASSERT_EQ(changedRows.size(), 1u);
    EXPECT_EQ(changedRows[0], std::make_pair(1, 2));
    EXPECT_EQ(model.data(model.index(2, LastMessageColumn)).toString(), QStringLiteral("1 min 30 s ago"));
    // A connection that closes without a result stores no message: its run shows it at once, and as
    // interrupted once silent.
    store.CloseConnection(late, at);
    model.Aged(0, 2);
    EXPECT_EQ(model.data(model.index(2, GradeColumn)).toString(), QStringLiteral("connection lost"));
    model.Now = [&] { return at.addSecs(InterruptedAfterSeconds + 1); };
    model.Aged(0, 2);
    EXPECT_EQ(model.data(model.index(2, GradeColumn)).toString(), QStringLiteral("interrupted"));
    EXPECT_EQ(model.data(model.index(1, GradeColumn)).toString(), QStringLiteral("in progress"));
    EXPECT_EQ(resets, 0);
}

} // namespace
} // namespace kavro::monitor
