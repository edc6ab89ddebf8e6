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
// comparisons are left out.
class CheckedRowModel {
public:
    explicit CheckedRowModel(SourceRowTree& rows) : model(rows) {
        complaints_ = &complaints;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
                const bool neighbourText = m.contains(QLatin1String("Expected (c.next)")) ||
                                           m.contains(QLatin1String("Expected (c.last)"));
                if (complaints_ && !neighbourText)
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

// Each row's model index leads back to the row, and its parent index to the row's parent.
void expectIndexesLeadBack(SourceRowTree& rows, const SourceRowModel& model) {
    for (SourceRow* r : rows.all()) {
        const QModelIndex at = model.indexOf(r, SourceRowModel::kColIP);
        ASSERT_TRUE(at.isValid()) << r->name.toStdString();
        EXPECT_EQ(model.rowAt(at), r) << r->name.toStdString();
        EXPECT_EQ(model.index(at.row(), 0, model.parent(at)), model.indexOf(r))
            << r->name.toStdString();
        EXPECT_EQ(model.parent(at), model.indexOf(r->parent)) << r->name.toStdString();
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
// right), each run as one removal; more runs than a few dozen go as one reset.
TEST(SourceRowModel, RemovalsAreToldRunByRunFromTheBack) {
    struct Case {
        const char* what;
        std::function<std::vector<SourceRow*>(SourceRowTree&)> chosen;
        QStringList told;  // "<parent name or top>:<first>-<last>", "reset"
    };
    // The top level: s1..s4, G (s5..s8 after it); G holds g1..g5, H.
    const Case cases[] = {
        {"one row", rowsNamed({"s2"}), {"top:1-1"}},
        {"a run", rowsNamed({"s2", "s3", "s4"}), {"top:1-3"}},
        {"runs chosen out of order", rowsNamed({"s6", "s1", "s2"}), {"top:6-6", "top:0-1"}},
        {"a group with its rows", rowsNamed({"g2", "G", "g3"}), {"top:4-4"}},
        {"rows inside a group", rowsNamed({"g1", "g2", "g5"}), {"G:4-4", "G:0-1"}},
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
                             const SourceRow* p = model.rowAt(parent);
                             told << QStringLiteral("%1:%2-%3")
                                         .arg(p ? p->name : QStringLiteral("top"))
                                         .arg(first)
                                         .arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [&] { told << QStringLiteral("reset"); });
        const int before = rows.sourceCount();
        rows.remove(chosen);
        EXPECT_EQ(told, c.told);
        EXPECT_LE(rows.sourceCount(), before);
        EXPECT_EQ(model.rowCount(), int(rows.root().children.size()));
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
