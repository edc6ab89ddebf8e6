#include "codecs/source_editor/source_row_model.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>

#include <functional>
#include <vector>

namespace vx::codecs {
namespace {

// Qt's model checker, its complaints gathered as failures of the running test. The checker
// expects the first column's text of the rows beside an added or removed one to stay as it
// was; that column shows the running number, which moves on or back there, so those two
// comparisons (and the rows the checker prints before them) are left out.
class CheckedRowModel {
public:
    explicit CheckedRowModel(SourceRowTree& rows) : model(rows) {
        complaints_ = &complaints;
        previous_ =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
                const bool neighbourText = m.contains(QLatin1String("Expected (c.next)")) ||
                                           m.contains(QLatin1String("Expected (c.last)"));
                if (complaints_ && !neighbourText && type != QtDebugMsg)
                    complaints_->append(m);
            });
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~CheckedRowModel() {
        tester.reset();
        qInstallMessageHandler(previous_);
        complaints_ = nullptr;
    }
    SourceRowModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList complaints;

private:
    static inline QStringList* complaints_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// The model lists every row in tree order (a group, then the rows under it), and each row's
// index leads back to the row.
void expectIndexesLeadBack(SourceRowTree& rows, const SourceRowModel& model) {
    const std::vector<SourceRow*> all = rows.all();
    ASSERT_EQ(model.rowCount(), int(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SourceRow* r = all[i];
        const QModelIndex at = model.indexOf(r, SourceRowModel::kColIP);
        ASSERT_TRUE(at.isValid()) << r->name.toStdString();
        EXPECT_EQ(at.row(), int(i)) << r->name.toStdString();
        EXPECT_EQ(model.rowAt(at), r) << r->name.toStdString();
        EXPECT_EQ(model.index(at.row(), 0), model.indexOf(r)) << r->name.toStdString();
        EXPECT_FALSE(model.parent(at).isValid()) << r->name.toStdString();
    }
}

// Sources "s1".."s<count>" at the top level, a group "G" in the middle holding "g1".."g5"
// and a group "H" inside it.
void mixedRows(SourceRowTree& rows, int count) {
    for (int i = 1; i <= count; ++i) {
        rows.addSource(nullptr)->name = QStringLiteral("s%1").arg(i);
        if (i == count / 2) {
            SourceRow* g = rows.addGroup(nullptr, QStringLiteral("G"));
            for (int k = 1; k <= 5; ++k)
                rows.addSource(g)->name = QStringLiteral("g%1").arg(k);
            rows.addGroup(g, QStringLiteral("H"));
        }
    }
}

SourceRow* byName(SourceRowTree& rows, const QString& name) {
    for (SourceRow* r : rows.all()) {
        if (r->name == name)
            return r;
    }
    return nullptr;
}

// What finds the rows of the given names in a tree.
std::function<std::vector<SourceRow*>(SourceRowTree&)> rowsNamed(
    std::initializer_list<const char*> given) {
    return [names = std::vector<const char*>(given)](SourceRowTree& t) {
        std::vector<SourceRow*> out;
        for (const char* n : names)
            out.push_back(byName(t, QString::fromLatin1(n)));
        return out;
    };
}

// Every editing step of the rows keeps the model whole as Qt's checker sees it, and the
// places the model gives lead back to the rows (the rows' kept places go stale on every
// removal and move).
TEST(SourceRowModel, EveryEditKeepsTheModelWhole) {
    struct Step {
        const char* what;
        std::function<void(SourceRowTree&)> edit;
    };
    const Step steps[] = {
        {"add to a group", [](SourceRowTree& t) { t.addSource(byName(t, QStringLiteral("g2"))); }},
        {"add a group at the top",
         [](SourceRowTree& t) { t.addGroup(nullptr, QStringLiteral("K")); }},
        {"range into a group",
         [](SourceRowTree& t) {
             BatchAddRequest q;
             q.ipStart = QStringLiteral("10.0.0.1");
             q.ipEnd = QStringLiteral("10.0.0.3");
             q.channelStart = 0;
             q.channelEnd = 3;
             t.batchAdd(byName(t, QStringLiteral("H")), q);
         }},
        {"remove runs in two parents",
         [](SourceRowTree& t) {
             t.remove(rowsNamed({"s2", "s3", "s7", "g1", "g3", "g4", "s12"})(t));
         }},
        {"remove a group with a row inside it",
         [](SourceRowTree& t) {
             t.remove(rowsNamed({"H", "s20"})(t));
         }},
        {"move up",
         [](SourceRowTree& t) {
             t.moveUp(rowsNamed({"s9", "s10"})(t));
         }},
        {"move down", [](SourceRowTree& t) { t.moveDown(rowsNamed({"s5"})(t)); }},
        {"move into the group before",
         [](SourceRowTree& t) {
             t.moveIn(rowsNamed({"s14", "s15"})(t), QStringLiteral("N"));
         }},
        {"move out", [](SourceRowTree& t) { t.moveOut(rowsNamed({"g2"})(t)); }},
        {"remove many runs",
         [](SourceRowTree& t) {
             std::vector<SourceRow*> every;
             for (auto& c : t.root().children) {
                 if (!c->group && c->name.mid(1).toInt() % 2 == 1)
                     every.push_back(c.get());
             }
             ASSERT_GT(every.size(), 64u);
             t.remove(every);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        SourceRowTree rows;
        mixedRows(rows, 150);
        CheckedRowModel checked(rows);
        step.edit(rows);
        EXPECT_TRUE(checked.complaints.isEmpty()) << checked.complaints.join(u'\n').toStdString();
        expectIndexesLeadBack(rows, checked.model);
    }
}

// Removed rows are told run by run from the last one back (the places still to be told stay
// right), each run as one removal of its places in the list (a group with the rows under
// it); more runs than a few dozen go as one reset.
TEST(SourceRowModel, RemovalsAreToldRunByRunFromTheBack) {
    struct Case {
        const char* what;
        std::function<std::vector<SourceRow*>(SourceRowTree&)> chosen;
        QStringList told;  // "<first>-<last>", "reset"
    };
    // The list: s1..s4 (0-3), G (4), g1..g5 (5-9), H (10), s5..s8 (11-14).
    const Case cases[] = {
        {"one row", rowsNamed({"s2"}), {"1-1"}},
        {"a run", rowsNamed({"s2", "s3", "s4"}), {"1-3"}},
        {"runs chosen out of order", rowsNamed({"s6", "s1", "s2"}), {"12-12", "0-1"}},
        {"a group with its rows", rowsNamed({"g2", "G", "g3"}), {"4-10"}},
        {"rows inside a group", rowsNamed({"g1", "g2", "g5"}), {"9-9", "5-6"}},
        {"a run ending in a group and a row after it", rowsNamed({"s4", "G", "s6"}),
         {"12-12", "3-10"}},
        {"nothing", rowsNamed({}), {}},
        {"every other row of many",
         [](SourceRowTree& t) {
             for (int i = 0; i < 200; ++i)
                 t.addSource(nullptr)->name = QStringLiteral("x");
             std::vector<SourceRow*> out;
             for (std::size_t i = 0; i < t.root().children.size(); i += 2)
                 out.push_back(t.root().children[i].get());
             return out;
         },
         {"reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceRowTree rows;
        mixedRows(rows, 8);
        const std::vector<SourceRow*> chosen = c.chosen(rows);
        SourceRowModel model(rows);
        QStringList told;
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex& parent, int first, int last) {
                             EXPECT_FALSE(parent.isValid());
                             told << QStringLiteral("%1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [&] { told << QStringLiteral("reset"); });
        const int before = rows.sourceCount();
        rows.remove(chosen);
        EXPECT_EQ(told, c.told);
        EXPECT_LE(rows.sourceCount(), before);
        expectIndexesLeadBack(rows, model);
    }
}

// A view may read the rows while it is told of a change (the current row moving off a row
// about to go, say): the numbers it reads then are those before the change, and after the
// change the numbers and the count are worked out again, not kept from that read.
TEST(SourceRowModel, NumbersReadWhileTheViewIsToldAreWorkedOutAgainAfter) {
    struct Edit {
        const char* what;
        std::function<void(SourceRowTree&)> edit;
    };
    const Edit edits[] = {
        {"add", [](SourceRowTree& t) { t.addSource(nullptr); }},
        {"add a group",
         [](SourceRowTree& t) { t.addSource(t.addGroup(nullptr, QStringLiteral("K"))); }},
        {"range",
         [](SourceRowTree& t) {
             BatchAddRequest q;
             q.ipStart = q.ipEnd = QStringLiteral("10.0.0.1");
             q.channelStart = 0;
             q.channelEnd = 2;
             t.batchAdd(nullptr, q);
         }},
        {"remove", [](SourceRowTree& t) { t.remove({byName(t, QStringLiteral("s3"))}); }},
        {"remove in a group",
         [](SourceRowTree& t) { t.remove({byName(t, QStringLiteral("g1"))}); }},
        {"move", [](SourceRowTree& t) { t.moveUp({byName(t, QStringLiteral("s6"))}); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        SourceRowTree rows;
        mixedRows(rows, 8);
        SourceRowModel model(rows);
        const auto readAll = [&] {
            for (SourceRow* r : rows.all())
                model.data(model.indexOf(r));
        };
        for (auto told : {&QAbstractItemModel::rowsAboutToBeInserted,
                          &QAbstractItemModel::rowsAboutToBeRemoved})
            QObject::connect(&model, told, readAll);
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, readAll);
        readAll();
        e.edit(rows);
        int n = 0;
        for (SourceRow* r : rows.all()) {
            if (r->group)
                continue;
            ++n;
            EXPECT_EQ(model.data(model.indexOf(r)).toString(), QString::number(n))
                << r->name.toStdString();
        }
        EXPECT_EQ(rows.sourceCount(), n);
    }
}

}  // namespace
}  // namespace vx::codecs

namespace vx::codecs {
namespace {

// The list's order follows every kind of edit on a list of several of its blocks: each row at
// its place in tree order, each place holding its row, each source numbered by the sources
// before it, and the count kept; blocks are split by a long range and emptied or joined by
// removals.
TEST(SourceRowOrder, FollowsEveryEditAcrossItsBlocks) {
    struct Edit {
        const char* what;
        std::function<void(SourceRowTree&)> edit;
    };
    const auto range = [](SourceRowTree& t, SourceRow* into, const char* last, int channels) {
        BatchAddRequest q;
        q.ipStart = QStringLiteral("10.0.0.1");
        q.ipEnd = QString::fromLatin1(last);
        q.channelStart = 0;
        q.channelEnd = channels - 1;
        ASSERT_TRUE(t.batchAdd(into, q).reason.isEmpty());
    };
    const Edit edits[] = {
        {"add at the end", [](SourceRowTree& t) { t.addSource(nullptr); }},
        {"add to a group in the middle",
         [](SourceRowTree& t) { t.addSource(byName(t, QStringLiteral("g2"))); }},
        {"add a group to a group",
         [](SourceRowTree& t) {
             t.addSource(t.addGroup(byName(t, QStringLiteral("H")), QStringLiteral("K")));
         }},
        {"a long range into a group in the middle",
         [&](SourceRowTree& t) { range(t, byName(t, QStringLiteral("H")), "10.0.0.100", 30); }},
        {"a long range at the end",
         [&](SourceRowTree& t) { range(t, nullptr, "10.0.0.200", 20); }},
        {"remove a row in the first block",
         [](SourceRowTree& t) { t.remove({byName(t, QStringLiteral("s3"))}); }},
        {"remove a group with its rows",
         [](SourceRowTree& t) { t.remove({byName(t, QStringLiteral("G"))}); }},
        {"remove a run across blocks",
         [](SourceRowTree& t) {
             std::vector<SourceRow*> run;
             for (int i = 300; i <= 1900; ++i)
                 run.push_back(byName(t, QStringLiteral("s%1").arg(i)));
             t.remove(run);
         }},
        {"remove many runs",
         [](SourceRowTree& t) {
             std::vector<SourceRow*> every;
             for (auto& c : t.root().children) {
                 if (!c->group && c->name.mid(1).toInt() % 3 == 0)
                     every.push_back(c.get());
             }
             t.remove(every);
         }},
        {"remove everything",
         [](SourceRowTree& t) {
             std::vector<SourceRow*> top;
             for (auto& c : t.root().children)
                 top.push_back(c.get());
             t.remove(top);
         }},
        {"move up", [](SourceRowTree& t) { t.moveUp({byName(t, QStringLiteral("s1200"))}); }},
        {"move into a group",
         [](SourceRowTree& t) {
             t.moveIn(rowsNamed({"s2000", "s2001"})(t), QStringLiteral("N"));
         }},
        {"move out", [](SourceRowTree& t) { t.moveOut(rowsNamed({"g4"})(t)); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        SourceRowTree rows;
        mixedRows(rows, 3000);
        SourceRowModel model(rows);  // told of every step, reading the order meanwhile
        e.edit(rows);
        const std::vector<SourceRow*> all = rows.all();
        const SourceRowOrder& order = rows.order();
        ASSERT_EQ(order.size(), int(all.size()));
        int sources = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            ASSERT_EQ(order.at(int(i)), all[i]) << i;
            ASSERT_EQ(order.placeOf(all[i]), int(i)) << i;
            ASSERT_EQ(rows.number(all[i]), all[i]->group ? 0 : ++sources) << i;
        }
        EXPECT_EQ(rows.sourceCount(), sources);
        EXPECT_EQ(order.sourceCount(), sources);
        EXPECT_EQ(order.at(int(all.size())), nullptr);
        EXPECT_EQ(order.at(-1), nullptr);
    }
}

}  // namespace
}  // namespace vx::codecs
