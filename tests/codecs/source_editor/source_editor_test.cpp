#include "codecs/panel/decoder_panel_actions.h"
#include "codecs/source_editor/decoder_source_form.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "foundation/app/file_io.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "platform_emulator/platform_emulator.h"
#include "testsupport/event_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

namespace vx::codecs {
namespace {

// A range of addresses (one /24 network) and channels.
BatchAddRequest rangeOf(const char* first, const char* last, int firstChannel, int lastChannel) {
    BatchAddRequest q;
    q.ipStart = QString::fromLatin1(first);
    q.ipEnd = QString::fromLatin1(last);
    q.channelStart = firstChannel;
    q.channelEnd = lastChannel;
    return q;
}

QStringList rowNames(const SourceRow& parent) {
    QStringList out;
    for (const auto& c : parent.children)
        out << c->name;
    return out;
}

// The text the list shows at a row's column.
QString shownAt(const QModelIndex& row, int column) {
    return row.siblingAtColumn(column).data().toString();
}

// Every row's index in the list's order (a row, then its children).
std::vector<QModelIndex> listed(const QAbstractItemModel& model) {
    std::vector<QModelIndex> out;
    std::vector<QModelIndex> next;
    for (int i = model.rowCount() - 1; i >= 0; --i)
        next.push_back(model.index(i, 0));
    while (!next.empty()) {
        const QModelIndex at = next.back();
        next.pop_back();
        out.push_back(at);
        for (int i = model.rowCount(at) - 1; i >= 0; --i)
            next.push_back(model.index(i, 0, at));
    }
    return out;
}

SourceRow* named(SourceRowTree& t, const QString& name) {
    for (SourceRow* r : t.all()) {
        if (r->name == name)
            return r;
    }
    return nullptr;
}

// Rows "1".."4" at the top level and a group "G" holding "g1".
void fourAndGroup(SourceRowTree& t) {
    for (int i = 1; i <= 4; ++i)
        t.addSource(nullptr)->name = QString::number(i);
    SourceRow* g = t.addGroup(nullptr, QStringLiteral("G"));
    t.addSource(g)->name = QStringLiteral("g1");
}

// After the rows already there: a group "G" holding "a" and a group "H", "H" holding "b",
// then "c" at the top level. "G".
SourceRow* nestedGroups(SourceRowTree& t) {
    SourceRow* const outer = t.addGroup(nullptr, QStringLiteral("G"));
    t.addSource(outer)->name = QStringLiteral("a");
    SourceRow* const inner = t.addGroup(outer, QStringLiteral("H"));
    t.addSource(inner)->name = QStringLiteral("b");
    t.addSource(nullptr)->name = QStringLiteral("c");
    return outer;
}

// The place in the list of the row of that name, and the name of the list's current row
// (empty for none).
QModelIndex placeOf(DecoderSourceForm& f, const char* name, int column = 0) {
    return f.model().indexOf(named(f.rows(), QLatin1String(name)), column);
}

QString currentName(DecoderSourceForm& f) {
    const SourceRow* r = f.rowOf(f.lstList->currentIndex());
    return r ? r->name : QString();
}

// The names of the rows the list hides, in its order.
QStringList hiddenNames(DecoderSourceForm& f) {
    QStringList out;
    for (int i = 0; i < f.model().rowCount(); ++i) {
        if (f.lstList->isRowHidden(i))
            out << f.rowOf(f.model().index(i, 0))->name;
    }
    return out;
}

TEST(SourceRows, EditingOperations) {
    SourceRowTree t;
    fourAndGroup(t);
    // A source focused inside a group adds to that group; a top-level one at the top.
    EXPECT_EQ(t.addSource(named(t, QStringLiteral("g1")))->parent, named(t, QStringLiteral("G")));
    EXPECT_EQ(t.addSource(named(t, QStringLiteral("1")))->parent, &t.root());
    t.remove({t.root().children.back().get(), named(t, QStringLiteral("G"))->children.back().get()});

    EXPECT_TRUE(t.moveUp({named(t, QStringLiteral("2")), named(t, QStringLiteral("3"))}));
    EXPECT_EQ(rowNames(t.root()), (QStringList{"2", "3", "1", "4", "G"}));
    EXPECT_FALSE(t.moveUp({named(t, QStringLiteral("2"))}));
    EXPECT_TRUE(t.moveDown({named(t, QStringLiteral("2")), named(t, QStringLiteral("3"))}));
    EXPECT_EQ(rowNames(t.root()), (QStringList{"1", "2", "3", "4", "G"}));
    // Rows of different parents do not move.
    EXPECT_FALSE(t.moveDown({named(t, QStringLiteral("1")), named(t, QStringLiteral("g1"))}));

    // Into a new group when the row before is no group; into the group before otherwise.
    SourceRow* made = t.moveIn({named(t, QStringLiteral("1"))}, QStringLiteral("新分组"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, QStringLiteral("新分组"));
    EXPECT_EQ(rowNames(*made), (QStringList{"1"}));
    EXPECT_EQ(t.moveIn({made}, QStringLiteral("x")), named(t, QStringLiteral("G")));
    EXPECT_TRUE(t.moveOut({named(t, QStringLiteral("g1"))}));
    EXPECT_EQ(named(t, QStringLiteral("g1"))->parent, &t.root());
    EXPECT_FALSE(t.moveOut({named(t, QStringLiteral("g1"))}));

    // Numbers count source rows in tree order, groups skipped.
    EXPECT_EQ(rowNames(t.root()), (QStringList{"2", "3", "4", "G", "g1"}));
    EXPECT_EQ(t.number(named(t, QStringLiteral("2"))), 1);
    EXPECT_EQ(t.number(named(t, QStringLiteral("1"))), 4);
    EXPECT_EQ(t.number(named(t, QStringLiteral("g1"))), 5);
    EXPECT_EQ(t.number(named(t, QStringLiteral("G"))), 0);
}

TEST(SourceRows, BatchRangesAndWhyNothingWasAdded) {
    SourceRowTree t;
    BatchAddRequest q;
    q.ipStart = QStringLiteral("10.0.0.100");
    q.ipEnd = QStringLiteral("10.0.0.102");
    q.channelStart = 1;
    q.channelEnd = 2;
    q.namePrefix = QStringLiteral("Cam");
    q.startNo = 1;
    const BatchAddOutcome ok = t.batchAdd(nullptr, q);
    ASSERT_EQ(ok.added.size(), 6u);
    QStringList got;
    for (const SourceRow* r : ok.added)
        got << QStringLiteral("%1@%2/%3").arg(r->name, r->ip.section(u'.', 3)).arg(r->channel);
    EXPECT_EQ(got, (QStringList{"Cam1@100/1", "Cam2@100/2", "Cam3@101/1", "Cam4@101/2",
                                "Cam5@102/1", "Cam6@102/2"}));
    struct Bad {
        const char* start;
        const char* end;
        int chEnd;
        const char* reason;
    };
    const Bad bad[] = {{"10.0.0.5", "10.0.1.6", 1, "SDecSrcRangeSubnet"},
                       {"10.0.0.9", "10.0.0.5", 1, "SDecSrcRangeOrder"},
                       {"10.0.0.5", "10.0.0.6", 0, "SDecSrcRangeChannels"},
                       {"10.0.0.300", "10.0.0.6", 1, "SDecSrcBadIP"}};
    for (const Bad& b : bad) {
        q.ipStart = QString::fromLatin1(b.start);
        q.ipEnd = QString::fromLatin1(b.end);
        q.channelEnd = b.chEnd;
        const BatchAddOutcome out = t.batchAdd(nullptr, q);
        EXPECT_TRUE(out.added.empty()) << b.start;
        EXPECT_EQ(out.reason, srcText(b.reason)) << b.start;
    }
    EXPECT_EQ(t.sourceCount(), 6);
}

class SourceEditor : public ::testing::Test {
protected:
    void SetUp() override {
        DecSrcFactory hik;
        hik.type = 4;
        hik.factory = QStringLiteral("HikVision");
        hik.id = QStringLiteral("P4");
        profiles.add(hik);
        catalogue.factories = &profiles;
        catalogue.serverUrl = QStringLiteral("10.9.9.9");
        catalogue.decSrcFactory = QStringLiteral("Harrowfen");
        auto s = std::make_unique<DecSource>(QStringLiteral("{A}"));
        s->ip = QStringLiteral("10.0.0.1");
        s->type = kDecSrcRdv;
        s->password = QStringLiteral("secret");
        s->setDispName(QStringLiteral("Conference"));
        catalogue.localNode.sources.push_back(catalogue.localSources.add(std::move(s)));
        servers.add().serverName = QStringLiteral("media");
        ini = std::make_unique<EncryptIniFile>(dir.filePath(QStringLiteral("Config.ini")), false);
        previous = setPromptService(std::make_shared<FunctionPromptService>(
            [this](const PromptRequest& r) {
                asked << r.text;
                return answer;
            }));
    }
    void TearDown() override { setPromptService(previous); }

    std::unique_ptr<DecoderSourceForm> form() {
        return std::make_unique<DecoderSourceForm>(catalogue, &profiles, servers, ini.get(),
                                                   dir.path());
    }
    // OK and the end of its store (its files are written on the worker): true when the
    // catalogue was stored and the editor closed.
    static bool stored(DecoderSourceForm& f) {
        std::optional<bool> ended;
        const QMetaObject::Connection c =
            QObject::connect(&f, &DecoderSourceForm::storeEnded, [&ended](bool ok) { ended = ok; });
        const bool started = f.confirm();
        if (started)
            vx::test::pumpUntil([&] { return ended.has_value(); }, 30000);
        QObject::disconnect(c);
        return started && ended.value_or(false) && f.result() == QDialog::Accepted;
    }

    DecSrcFactoryMgr profiles;
    DecSourceMgr catalogue;
    StrmMediaSrvMgr servers;
    QTemporaryDir dir;
    std::unique_ptr<EncryptIniFile> ini;
    std::shared_ptr<PromptService> previous;
    QStringList asked;
    PromptButton answer = PromptButton::Yes;
};

// Add a range did nothing and said nothing without a vendor profile (its server type list
// was empty): it now says why and adds nothing.
TEST_F(SourceEditor, ARangeWithoutAVendorProfileIsToldAndAddsNothing) {
    DecSrcFactoryMgr none;
    catalogue.factories = &none;
    DecoderSourceForm f(catalogue, &none, servers, ini.get(), dir.path());
    int dialogs = 0;
    f.hooks.batchAdd = [&dialogs](const DecSrcFactoryMgr*) {
        ++dialogs;
        return std::optional<BatchAddRequest>();
    };
    const int rows = f.model().rowCount();
    f.batchAdd();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(asked, QStringList{QString(srcText("SDecSrcNotAdded"))
                                     .replace(QLatin1String("%s"), srcText("SDecSrcNoProfile"))});
    EXPECT_EQ(f.model().rowCount(), rows);
}

TEST_F(SourceEditor, ShowsTheCatalogueMaskedAndChangesNothingUntilOk) {
    auto f = form();
    ASSERT_EQ(f->model().rowCount(), 1);
    const QModelIndex item = f->model().index(0, 0);
    EXPECT_EQ(shownAt(item, 0), QStringLiteral("1"));
    EXPECT_EQ(shownAt(item, 1), srcText("SDecSrcCustom"));
    EXPECT_EQ(shownAt(item, 7), QStringLiteral("******"));
    EXPECT_TRUE(f->lstList->isColumnHidden(7));
    f->chkAdvance->setChecked(true);
    EXPECT_FALSE(f->lstList->isColumnHidden(7));
    EXPECT_FALSE(f->cbbDecSrc->isVisibleTo(f.get()));
    f->act1->trigger();
    EXPECT_TRUE(f->cbbDecSrc->isVisibleTo(f.get()));
    EXPECT_EQ(f->cbbDecSrc->currentText(), QStringLiteral("Harrowfen"));
    EXPECT_EQ(f->edtPassword->echoMode(), QLineEdit::Password);

    // Edits and a cancel: the catalogue and the servers stay.
    f->lstList->setCurrentIndex(item);
    f->addSource();
    f->addServer();
    f->reject();
    EXPECT_EQ(catalogue.localSources.count(), 1);
    EXPECT_EQ(servers.servers.size(), 1u);
}

// A text longer than the catalogue file keeps is refused when typed, naming the limit, and
// the row keeps its value; a text at the limit is kept whole through Ok and the next load.
TEST_F(SourceEditor, TextsLongerThanTheFileKeepsAreRefusedWithTheLimit) {
    struct Case {
        const char* what;
        int column;  // of the list
        int limit;   // GBK bytes
        QChar fill;  // one or two bytes each
        std::function<QString(const DecSource&)> stored;
    };
    const Case cases[] = {
        {"address", 2, 128, u'a', [](const DecSource& s) { return s.ip; }},
        {"user", 6, 33, u'u', [](const DecSource& s) { return s.userName; }},
        {"password", 7, 33, u'p', [](const DecSource& s) { return s.password; }},
        {"name", 8, 128, u'n', [](const DecSource& s) { return s.storedName(); }},
        {"Chinese name", 8, 128, u'门', [](const DecSource& s) { return s.storedName(); }},
        {"local id", 12, 32, u'i', [](const DecSource& s) { return s.localId; }},
        {"local password", 13, 32, u'w', [](const DecSource& s) { return s.localPwd; }},
        {"28181 server", 14, 16, u'9', [](const DecSource& s) { return s.server28181Ip; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = form();
        f->chkAdvance->setChecked(true);
        const QModelIndex item = f->model().index(0, c.column);
        const int perChar = c.fill.unicode() < 0x80 ? 1 : 2;
        const QString atLimit(c.limit / perChar, c.fill);
        const QString over = atLimit + c.fill;
        asked.clear();
        f->model().setData(item, over);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(QString::number(c.limit))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(
            f->model().headerData(c.column, Qt::Horizontal).toString()));
        EXPECT_NE(item.data().toString(), over);

        f->model().setData(item, atLimit);
        EXPECT_EQ(asked.size(), 1);
        ASSERT_TRUE(stored(*f));
        DecSourceMgr stored;
        stored.factories = &profiles;
        loadFromLegacyFiles(stored, *ini, QStringLiteral("DEC"), dir.path());
        const DecSource* s = stored.localSources.findByIdStr(QStringLiteral("{A}"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(c.stored(*s), atLimit);
    }
    // A group's title likewise.
    auto f = form();
    f->addGroup();
    QModelIndex group;
    for (int i = 0; i < f->model().rowCount(); ++i) {
        if (shownAt(f->model().index(i, 0), 8) == srcText("SDecSrcNewGroup"))
            group = f->model().index(i, 8);
    }
    ASSERT_TRUE(group.isValid());
    asked.clear();
    f->model().setData(group, QString(129, u't'));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("128")));
    EXPECT_NE(group.data().toString(), QString(129, u't'));
}

TEST_F(SourceEditor, ManualOkStoresRowsKeepsTypesAndPlatformSettings) {
    auto f = form();
    f->addGroup();
    f->addSource();  // into the new group
    f->rows().all().back()->factory = QStringLiteral("HikVision");
    ASSERT_TRUE(stored(*f));
    EXPECT_FALSE(catalogue.serverMode);
    DecSourceMgr stored;
    stored.factories = &profiles;
    loadFromLegacyFiles(stored, *ini, QStringLiteral("DEC"), dir.path());
    ASSERT_EQ(stored.localSources.count(), 2);
    EXPECT_EQ(stored.serverUrl, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(stored.decSrcFactory, QStringLiteral("Harrowfen"));
    const DecSource* conference = stored.localSources.findByIdStr(QStringLiteral("{A}"));
    ASSERT_NE(conference, nullptr);
    EXPECT_EQ(conference->type, kDecSrcRdv);
    EXPECT_EQ(conference->password, QStringLiteral("secret"));
    ASSERT_EQ(stored.localNode.nodes.size(), 1u);
    EXPECT_EQ(stored.localNode.nodes[0]->sources.size(), 1u);
    EXPECT_EQ(stored.localNode.nodes[0]->sources[0]->factory->id, QStringLiteral("P4"));
    EXPECT_EQ(servers.servers.size(), 1u);
}

// No add or range takes the list past what a source file holds; the reason names the limit.
TEST(SourceRows, AddsStopAtTheSourceFileLimit) {
    SourceRowTree t;
    BatchAddRequest q = rangeOf("10.0.0.1", "10.0.0.254", 0, 255);  // 65,024 rows
    ASSERT_TRUE(t.batchAdd(nullptr, q).reason.isEmpty());
    ASSERT_TRUE(t.batchAdd(nullptr, q).reason.isEmpty());
    q.ipEnd = QStringLiteral("10.0.0.5");  // 1,280 more: 131,328
    const BatchAddOutcome past = t.batchAdd(nullptr, q);
    EXPECT_TRUE(past.added.empty());
    EXPECT_TRUE(past.reason.contains(QStringLiteral("131072"))) << past.reason.toStdString();
    EXPECT_TRUE(past.reason.contains(QStringLiteral("131328"))) << past.reason.toStdString();
    EXPECT_EQ(t.sourceCount(), 130048);
    q.ipEnd = QStringLiteral("10.0.0.4");  // 1,024 more: exactly the limit
    EXPECT_TRUE(t.batchAdd(nullptr, q).reason.isEmpty());
    EXPECT_EQ(t.sourceCount(), kMaxLocalSources);
    EXPECT_EQ(tooManySourcesText(kMaxLocalSources), QString());
    EXPECT_FALSE(tooManySourcesText(kMaxLocalSources + 1).isEmpty());
}

// A range added into a group shows after the group's rows numbered on from the rows before
// it, with exactly the added rows selected and the last one current.
TEST_F(SourceEditor, AddedRangeIsSelectedWholeAndNumberedOn) {
    auto f = form();
    f->addGroup();
    f->addSource();  // into the new group
    const BatchAddRequest q = rangeOf("10.0.1.1", "10.0.1.3", 0, 1);
    f->hooks.batchAdd = [&](const DecSrcFactoryMgr*) { return std::optional(q); };
    f->batchAdd();
    const QAbstractItemModel& model = f->model();
    QItemSelectionModel& chosen = *f->lstList->selectionModel();
    // The conference, the group, its first row and the range.
    ASSERT_EQ(model.rowCount(), 9);
    const SourceRow* group = f->rowOf(model.index(1, 0));
    ASSERT_TRUE(group && group->group);
    EXPECT_EQ(group->children.size(), 7u);
    EXPECT_TRUE(f->groupOpen(group));
    EXPECT_FALSE(chosen.isRowSelected(1, {}));
    EXPECT_FALSE(chosen.isRowSelected(2, {}));
    for (int i = 3; i < 9; ++i) {
        EXPECT_TRUE(chosen.isRowSelected(i, {})) << i;
        EXPECT_FALSE(f->lstList->isRowHidden(i)) << i;
        EXPECT_EQ(f->rowOf(model.index(i, 0))->parent, group) << i;
        EXPECT_EQ(shownAt(model.index(i, 0), 0), QString::number(i)) << i;
    }
    EXPECT_EQ(chosen.selectedRows().size(), 6);
    EXPECT_EQ(f->lstList->currentIndex(), model.index(8, 0));
    EXPECT_EQ(shownAt(model.index(8, 0), 2), QStringLiteral("10.0.1.3"));
    f->reject();
}

// The number column shows a source's number whole, up to the largest number a catalogue can
// reach, also for a source under a group (whose indentation shares the column).
TEST_F(SourceEditor, TheNumberColumnShowsTheLargestNumberWhole) {
    auto f = form();
    f->addGroup();
    f->addSource();  // into the new group
    f->lstList->resize(900, 400);
    ASSERT_EQ(f->model().rowCount(), 3);
    const QModelIndex inGroup = f->model().index(2, 0);
    ASSERT_EQ(SourceRowTree::depth(*f->rowOf(inGroup)), 1);
    const QRect cell = f->lstList->visualRect(inGroup);
    const QStyle* style = f->lstList->style();
    const int indent = style->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, f->lstList);
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, f->lstList) + 1);
    const int widest = f->lstList->fontMetrics().horizontalAdvance(QString::number(kMaxLocalSources));
    EXPECT_GE(cell.width() - indent - margins, widest) << "cell " << cell.width() << " px";
    f->reject();
}

// What the list's model tells its view: rows added or removed (under which parent, from,
// to) and resets.
struct ToldChanges {
    explicit ToldChanges(const QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex& parent, int first, int last) {
                             inserted.push_back({parent, first, last});
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex& parent, int first, int last) {
                             removed.push_back({parent, first, last});
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] { ++resets; });
    }
    struct Rows {
        QModelIndex parent;
        int first, last;
    };
    void clear() {
        inserted.clear();
        removed.clear();
        resets = 0;
    }
    std::vector<Rows> inserted, removed;
    int resets = 0;
};

// A single add or delete changes its own row only: every other row stays with the view's
// hold on it (a rebuild would reset them all), the view hears of the one row (a group with
// the rows under it), the added row is the only one selected and the current one, and the
// numbers shown after the changed row move on or back.
TEST_F(SourceEditor, AnAddOrADeleteChangesItsOwnItemAndTheNumbersAfterIt) {
    auto f = form();
    f->addGroup();
    f->addSource();  // into the new group
    QTableView& list = *f->lstList;
    const QAbstractItemModel& model = f->model();
    list.setCurrentIndex(model.index(0, 0));
    f->addSource();  // at the top level, after the group
    // The conference, the group, its row, the new row.
    ASSERT_EQ(model.rowCount(), 4);
    const QPersistentModelIndex first = model.index(0, 0);
    const QPersistentModelIndex group = model.index(1, 0);
    const QPersistentModelIndex inGroup = model.index(2, 0);
    const QPersistentModelIndex last = model.index(3, 0);
    SourceRow* const firstRow = f->rowOf(first);
    SourceRow* const groupRow = f->rowOf(group);
    SourceRow* const inGroupRow = f->rowOf(inGroup);
    SourceRow* const lastRow = f->rowOf(last);
    ASSERT_TRUE(groupRow->group);
    ASSERT_EQ(inGroupRow->parent, groupRow);
    ASSERT_EQ(lastRow->parent, &f->rows().root());
    const auto numbers = [&] {
        QStringList out;
        for (const QModelIndex& i : listed(model))
            out << shownAt(i, 0);
        return out.join(u' ');
    };
    EXPECT_EQ(numbers(), QStringLiteral("1  2 3"));

    ToldChanges told(model);
    list.setCurrentIndex(inGroup);
    f->addSource();  // into the group, before the last row
    ASSERT_EQ(model.rowCount(), 5);
    const QModelIndex added = model.index(3, 0);
    EXPECT_EQ(f->rowOf(model.index(0, 0)), firstRow);
    EXPECT_EQ(f->rowOf(model.index(1, 0)), groupRow);
    EXPECT_EQ(f->rowOf(model.index(2, 0)), inGroupRow);
    EXPECT_EQ(f->rowOf(model.index(4, 0)), lastRow);
    for (const QPersistentModelIndex& kept : {first, group, inGroup, last})
        EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(last.row(), 4);
    EXPECT_EQ(told.resets, 0);
    ASSERT_EQ(told.inserted.size(), 1u);
    EXPECT_FALSE(told.inserted[0].parent.isValid());
    EXPECT_EQ(told.inserted[0].first, 3);
    EXPECT_EQ(told.inserted[0].last, 3);
    EXPECT_EQ(list.currentIndex(), added);
    EXPECT_EQ(list.selectionModel()->selectedRows(), QModelIndexList{added});
    EXPECT_EQ(f->rowOf(added)->parent, groupRow);
    EXPECT_EQ(numbers(), QStringLiteral("1  2 3 4"));
    SourceRow* const addedRow = f->rowOf(added);

    told.clear();
    list.selectionModel()->setCurrentIndex(
        inGroup, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    f->deleteSelected();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(f->rowOf(model.index(2, 0)), addedRow);
    EXPECT_EQ(f->rowOf(model.index(3, 0)), lastRow);
    EXPECT_EQ(numbers(), QStringLiteral("1  2 3"));
    EXPECT_EQ(f->rows().sourceCount(), 3);
    EXPECT_EQ(told.resets, 0);
    ASSERT_EQ(told.removed.size(), 1u);
    EXPECT_FALSE(told.removed[0].parent.isValid());
    EXPECT_EQ(told.removed[0].first, 2);
    EXPECT_EQ(told.removed[0].last, 2);
    EXPECT_FALSE(inGroup.isValid());
    for (const QPersistentModelIndex& kept : {first, group, last})
        EXPECT_TRUE(kept.isValid());

    // The group and a row inside it chosen together go as one, the group's rows with it.
    told.clear();
    list.selectionModel()->setCurrentIndex(
        group, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.selectionModel()->setCurrentIndex(model.index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f->deleteSelected();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(f->rowOf(model.index(0, 0)), firstRow);
    EXPECT_EQ(f->rowOf(model.index(1, 0)), lastRow);
    EXPECT_EQ(numbers(), QStringLiteral("1 2"));
    EXPECT_EQ(f->rows().root().children.size(), 2u);
    EXPECT_EQ(f->rows().sourceCount(), 2);
    EXPECT_EQ(told.resets, 0);
    ASSERT_EQ(told.removed.size(), 1u);
    EXPECT_FALSE(told.removed[0].parent.isValid());
    EXPECT_EQ(told.removed[0].first, 1);
    EXPECT_EQ(told.removed[0].last, 2);
    f->reject();
}

// A range add tells the view of the range's rows alone, in one insertion after the rows of
// its group: the rows before it stay where they were and there is no reset of the list.
// After a rebuild every group is open again and every row shown.
TEST_F(SourceEditor, ARangeAddMakesItsOwnItemsAndARebuildOpensEveryGroup) {
    auto f = form();
    QTableView& list = *f->lstList;
    const QAbstractItemModel& model = f->model();
    list.setCurrentIndex(model.index(0, 0));
    f->addGroup();
    f->addSource();  // into the new group
    f->addGroup();   // a group inside the group
    // The conference, the group, its row, the inner group.
    ASSERT_EQ(model.rowCount(), 4);
    const QPersistentModelIndex conference = model.index(0, 0);
    const QPersistentModelIndex group = model.index(1, 0);
    const QPersistentModelIndex inGroup = model.index(2, 0);
    SourceRow* const inGroupRow = f->rowOf(inGroup);
    SourceRow* const inner = f->rowOf(model.index(3, 0));
    ASSERT_TRUE(inner->group);
    ASSERT_EQ(inner->parent, f->rowOf(group));

    ToldChanges told(model);
    list.setCurrentIndex(conference);
    const BatchAddRequest q = rangeOf("10.0.2.1", "10.0.2.4", 1, 2);
    f->hooks.batchAdd = [&](const DecSrcFactoryMgr*) { return std::optional(q); };
    f->batchAdd();
    ASSERT_EQ(model.rowCount(), 12);
    EXPECT_EQ(conference.row(), 0);
    EXPECT_EQ(group.row(), 1);
    EXPECT_EQ(f->rowOf(model.index(2, 0)), inGroupRow);
    EXPECT_EQ(inGroup, model.index(2, 0));
    EXPECT_EQ(told.resets, 0);
    ASSERT_EQ(told.inserted.size(), 1u);
    EXPECT_FALSE(told.inserted[0].parent.isValid());
    EXPECT_EQ(told.inserted[0].first, 4);
    EXPECT_EQ(told.inserted[0].last, 11);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 8);
    EXPECT_EQ(list.currentIndex(), model.index(11, 0));
    EXPECT_EQ(shownAt(model.index(11, 0), 0), QStringLiteral("10"));

    f->setGroupOpen(inner, false);
    f->setGroupOpen(f->rowOf(group), false);
    ASSERT_TRUE(list.isRowHidden(2));
    f->rebuild();
    for (int i = 0; i < model.rowCount(); ++i) {
        EXPECT_FALSE(list.isRowHidden(i)) << i;
        if (const SourceRow* r = f->rowOf(model.index(i, 0)); r->group) {
            EXPECT_TRUE(f->groupOpen(r)) << i;
        }
    }
}

// A closed group hides the rows under it, a closed group inside it keeps its rows hidden when
// the outer one opens, a click on a group's number opens or closes it; a range chosen across a
// closed group moves as the group and the rows beside it; an add into a closed group opens it.
TEST_F(SourceEditor, AClosedGroupHidesItsRowsUntilOpenedOrAddedTo) {
    auto f = form();
    QTableView& list = *f->lstList;
    const QAbstractItemModel& model = f->model();
    list.setCurrentIndex(model.index(0, 0));
    SourceRow* const outer = nestedGroups(f->rows());
    SourceRow* const inner = named(f->rows(), QStringLiteral("H"));
    ASSERT_EQ(model.rowCount(), 6);
    const auto hidden = [&] { return hiddenNames(*f); };
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList hidden;
    };
    const Step steps[] = {
        {"inner closed", [&] { f->setGroupOpen(inner, false); }, {"b"}},
        {"outer closed", [&] { f->setGroupOpen(outer, false); }, {"a", "H", "b"}},
        {"outer opened by a click", [&] { emit list.clicked(model.index(1, 0)); }, {"b"}},
        {"a click on the title opens nothing", [&] { emit list.clicked(model.index(3, 8)); }, {"b"}},
        {"inner opened by a click", [&] { emit list.clicked(model.index(3, 0)); }, {}},
        {"inner closed by a click", [&] { emit list.clicked(model.index(3, 0)); }, {"b"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(hidden(), step.hidden);
    }
    EXPECT_FALSE(f->groupOpen(inner));
    EXPECT_TRUE(f->groupOpen(outer));

    // The outer group closed, G to c chosen: G and c move up past the conference.
    f->setGroupOpen(outer, false);
    list.selectionModel()->select(
        QItemSelection(model.index(1, 0), model.index(5, SourceRowModel::kColumnCount - 1)),
        QItemSelectionModel::ClearAndSelect);
    f->moveUp();
    EXPECT_EQ(rowNames(f->rows().root()), (QStringList{"G", "c", "Conference"}));

    // An add into the closed inner group opens it and the groups around it.
    f->setGroupOpen(outer, false);
    f->setGroupOpen(inner, false);
    list.setCurrentIndex(f->indexOf(inner));
    f->addSource();
    EXPECT_TRUE(f->groupOpen(inner));
    EXPECT_TRUE(f->groupOpen(outer));
    EXPECT_EQ(hidden(), QStringList());
    EXPECT_EQ(f->rowOf(list.currentIndex())->parent, inner);
    f->reject();
}

// The keys of a tree on the list: Right or + opens the current group, Left or - closes it;
// Left on a row inside a group (a source, or a group already closed) makes that group the
// current row, chosen alone. Elsewhere the keys open or close nothing. A group closed around
// the current row becomes the current row itself.
TEST_F(SourceEditor, KeysOpenAndCloseGroupsAndLeftGoesUpToTheGroup) {
    auto f = form();
    QTableView& list = *f->lstList;
    nestedGroups(f->rows());
    struct Press {
        const char* at;
        Qt::Key key;
        const char* current;
        QStringList hidden;
    };
    const Press presses[] = {
        {"G", Qt::Key_Left, "G", {"a", "H", "b"}},
        {"G", Qt::Key_Left, "G", {"a", "H", "b"}},  // closed, at the top level
        {"G", Qt::Key_Right, "G", {}},
        {"G", Qt::Key_Minus, "G", {"a", "H", "b"}},
        {"G", Qt::Key_Plus, "G", {}},
        {"G", Qt::Key_Plus, "G", {}},  // already open
        {"b", Qt::Key_Left, "H", {}},
        {"H", Qt::Key_Left, "H", {"b"}},
        {"H", Qt::Key_Left, "G", {"b"}},
        {"H", Qt::Key_Right, "H", {}},
        {"a", Qt::Key_Left, "G", {}},
        {"a", Qt::Key_Minus, "a", {}},
        {"a", Qt::Key_Plus, "a", {}},
        {"c", Qt::Key_Left, "c", {}},
        {"c", Qt::Key_Right, "c", {}},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(std::string(p.at) + ", key " + QKeySequence(p.key).toString().toStdString());
        list.selectionModel()->setCurrentIndex(
            placeOf(*f, p.at), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(&list, p.key);
        EXPECT_EQ(currentName(*f), QLatin1String(p.current));
        EXPECT_EQ(list.selectionModel()->selectedRows(),
                  QModelIndexList{list.currentIndex().siblingAtColumn(0)});
        EXPECT_EQ(hiddenNames(*f), p.hidden);
    }

    // Closed around the current row, from the outside: the nearest shown group takes its place.
    struct Closing {
        const char* current;
        const char* closed;
        const char* becomes;
    };
    const Closing closings[] = {{"b", "H", "H"}, {"b", "G", "G"}, {"a", "G", "G"}, {"c", "G", "c"}};
    for (const Closing& c : closings) {
        SCOPED_TRACE(std::string(c.current) + " current, " + c.closed + " closed");
        f->rebuild();
        list.setCurrentIndex(placeOf(*f, c.current));
        f->setGroupOpen(f->rowOf(placeOf(*f, c.closed)), false);
        EXPECT_EQ(currentName(*f), QLatin1String(c.becomes));
        EXPECT_FALSE(list.isRowHidden(list.currentIndex().row()));
    }
    f->reject();
}

// A double-click on a group's row opens or closes it once, as a click on its number does;
// on its title, which is edited in place, it opens the title's editor and leaves the group as
// it was. A double-click on a source's row opens or closes nothing.
TEST_F(SourceEditor, ADoubleClickOnAGroupOpensOrClosesItOnce) {
    auto f = form();
    QTableView& list = *f->lstList;
    nestedGroups(f->rows());
    f->resize(980, 620);
    f->show();
    struct DoubleClick {
        const char* at;
        int column;
        QStringList hidden;
        bool editing;
    };
    const DoubleClick clicks[] = {
        {"G", SourceRowModel::kColId, {"a", "H", "b"}, false},
        {"G", SourceRowModel::kColId, {}, false},
        {"H", SourceRowModel::kColIP, {"b"}, false},
        {"H", SourceRowModel::kColType, {}, false},
        {"G", SourceRowModel::kColDisp, {}, true},
        {"a", SourceRowModel::kColId, {}, false},
    };
    for (const DoubleClick& c : clicks) {
        SCOPED_TRACE(std::string(c.at) + ", column " + std::to_string(c.column));
        const QModelIndex cell = placeOf(*f, c.at, c.column);
        const QPoint at = list.visualRect(cell).center();
        ASSERT_TRUE(list.viewport()->rect().contains(at));
        // Two clicks through the window, the second one within the double-click time.
        QTest::mouseDClick(f->windowHandle(), Qt::LeftButton, {},
                           list.viewport()->mapTo(f.get(), at));
        EXPECT_EQ(hiddenNames(*f), c.hidden);
        QWidget* const editor = list.indexWidget(cell);
        EXPECT_EQ(editor != nullptr, c.editing);
        EXPECT_EQ(f->rowOf(list.currentIndex()), f->rowOf(cell));
        if (editor)
            QTest::keyClick(editor, Qt::Key_Escape);
    }
    f->reject();
}

// Delete and the moves act on the rows the operator sees chosen: a closed group chosen goes
// with its rows, rows chosen inside a group leave the choice when it closes (none is deleted
// or moved unseen, nor chosen again when the group opens).
TEST_F(SourceEditor, DeleteAndMovesActOnTheRowsSeenChosen) {
    struct Case {
        const char* what;
        std::vector<const char*> chosen;
        std::function<void(DecoderSourceForm&)> act;
        QStringList left;  // every row, in the list's order
    };
    const auto del = [](DecoderSourceForm& f) { f.deleteSelected(); };
    const Case cases[] = {
        {"delete beside a closed group", {"b", "c"}, del, {"Conference", "G", "a", "H", "b"}},
        {"delete a closed group", {"G"}, del, {"Conference", "c"}},
        {"delete a closed group chosen with its rows", {"G", "a", "b"}, del, {"Conference", "c"}},
        {"delete nothing seen", {"a", "b"}, del, {"Conference", "G", "a", "H", "b", "c"}},
        {"move up beside a closed group", {"b", "c"}, [](DecoderSourceForm& f) { f.moveUp(); },
         {"Conference", "c", "G", "a", "H", "b"}},
        {"move down a closed group", {"G", "a"}, [](DecoderSourceForm& f) { f.moveDown(); },
         {"Conference", "c", "G", "a", "H", "b"}},
        {"move out of a closed group", {"a"}, [](DecoderSourceForm& f) { f.moveLeft(); },
         {"Conference", "G", "a", "H", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = form();
        SourceRow* const g = nestedGroups(f->rows());
        QItemSelection chosen;
        for (const char* n : c.chosen) {
            const QModelIndex i = placeOf(*f, n);
            chosen.select(i, i.siblingAtColumn(SourceRowModel::kColumnCount - 1));
        }
        f->lstList->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
        f->setGroupOpen(g, false);
        c.act(*f);
        QStringList left;
        for (const SourceRow* r : f->rows().all())
            left << r->name;
        EXPECT_EQ(left, c.left);
        // Opened again (when still closed), the group shows none of its rows chosen.
        if (left.contains(QStringLiteral("G"))) {
            f->setGroupOpen(f->rowOf(placeOf(*f, "G")), true);
            const QItemSelectionModel& chosenNow = *f->lstList->selectionModel();
            for (const char* n : {"a", "H", "b"})
                EXPECT_FALSE(chosenNow.isRowSelected(placeOf(*f, n).row(), {})) << n;
        }
    }
}

// Delete and the moves that cannot act say why and change nothing: nothing chosen, rows of
// different groups moved together, rows at the top level moved out.
TEST_F(SourceEditor, DeleteAndMovesThatCannotActSayWhy) {
    const std::pair<const char*, std::function<void(DecoderSourceForm&)>> actions[] = {
        {"delete", [](DecoderSourceForm& f) { f.deleteSelected(); }},
        {"up", [](DecoderSourceForm& f) { f.moveUp(); }},
        {"down", [](DecoderSourceForm& f) { f.moveDown(); }},
        {"out", [](DecoderSourceForm& f) { f.moveLeft(); }},
        {"in", [](DecoderSourceForm& f) { f.moveRight(); }},
    };
    const struct {
        std::vector<const char*> chosen;
        std::vector<const char*> refusing;  // the actions refused
        const char* told;
    } cases[] = {
        {{}, {"delete", "up", "down", "out", "in"}, "SDecSrcChooseRows"},
        {{"a", "c"}, {"up", "down", "out", "in"}, "SDecSrcMoveOneGroup"},
        {{"G", "c"}, {"out"}, "SDecSrcMoveOutTop"},
    };
    for (const auto& c : cases) {
        for (const char* refused : c.refusing) {
            SCOPED_TRACE(std::string(c.told) + " " + refused);
            const auto act =
                std::find_if(std::begin(actions), std::end(actions),
                             [&](const auto& a) { return std::string(a.first) == refused; });
            ASSERT_NE(act, std::end(actions));
            auto f = form();
            nestedGroups(f->rows());
            QItemSelection chosen;
            for (const char* n : c.chosen) {
                const QModelIndex i = placeOf(*f, n);
                chosen.select(i, i.siblingAtColumn(SourceRowModel::kColumnCount - 1));
            }
            f->lstList->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
            QStringList before;
            for (const SourceRow* r : f->rows().all())
                before << r->name + QString::number(SourceRowTree::depth(*r));
            asked.clear();
            act->second(*f);
            EXPECT_FALSE(srcText(c.told).isEmpty());
            EXPECT_EQ(asked, QStringList{srcText(c.told)});
            QStringList after;
            for (const SourceRow* r : f->rows().all())
                after << r->name + QString::number(SourceRowTree::depth(*r));
            EXPECT_EQ(after, before);
        }
    }
}

// Through adds and deletes anywhere in the list, with every group open and with the second
// group closed, the list keeps one place for each row, one line high, stacked in order; exactly the
// rows under a closed group are hidden.
TEST_F(SourceEditor, EveryRowKeepsItsPlaceThroughAddsAndDeletes) {
    struct Step {
        const char* what;
        std::function<void(DecoderSourceForm&)> edit;
    };
    const auto named = [](DecoderSourceForm& f, const char* name) {
        for (SourceRow* r : f.rows().all()) {
            if (r->name == QLatin1String(name))
                return r;
        }
        return static_cast<SourceRow*>(nullptr);
    };
    const auto remove = [&](DecoderSourceForm& f, std::initializer_list<const char*> names) {
        QItemSelection chosen;
        for (const char* n : names) {
            const QModelIndex i = f.indexOf(named(f, n));
            chosen.select(i, i.siblingAtColumn(SourceRowModel::kColumnCount - 1));
        }
        f.lstList->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
        f.deleteSelected();
    };
    const Step steps[] = {
        {"add at the top level",
         [](DecoderSourceForm& f) {
             f.lstList->setCurrentIndex(f.model().index(0, 0));
             f.addSource();
         }},
        {"add into the first group",
         [&](DecoderSourceForm& f) {
             f.lstList->setCurrentIndex(f.indexOf(named(f, "g1")));
             f.addSource();
         }},
        {"a range into the first group",
         [&](DecoderSourceForm& f) {
             f.lstList->setCurrentIndex(f.indexOf(named(f, "G")));
             f.hooks.batchAdd = [](const DecSrcFactoryMgr*) {
                 return std::optional(rangeOf("10.0.3.1", "10.0.3.2", 0, 2));
             };
             f.batchAdd();
         }},
        {"delete before the groups", [&](DecoderSourceForm& f) { remove(f, {"t1"}); }},
        {"delete in a group and after it", [&](DecoderSourceForm& f) { remove(f, {"g2", "t3"}); }},
        {"delete the second group", [&](DecoderSourceForm& f) { remove(f, {"K"}); }},
        {"delete every row", [&](DecoderSourceForm& f) {
             f.lstList->selectAll();
             f.deleteSelected();
         }},
    };
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "a group closed" : "every group open");
        auto f = form();
        SourceRowTree& t = f->rows();
        for (const char* n : {"t1", "t2"})
            t.addSource(nullptr)->name = QLatin1String(n);
        SourceRow* g = t.addGroup(nullptr, QStringLiteral("G"));
        for (const char* n : {"g1", "g2", "g3"})
            t.addSource(g)->name = QLatin1String(n);
        SourceRow* k = t.addGroup(nullptr, QStringLiteral("K"));
        t.addSource(k)->name = QStringLiteral("k1");
        t.addSource(nullptr)->name = QStringLiteral("t3");
        if (closing)
            f->setGroupOpen(k, false);
        QTableView& list = *f->lstList;
        const int height = list.verticalHeader()->defaultSectionSize();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.edit(*f);
            const std::vector<SourceRow*> all = t.all();
            ASSERT_EQ(list.verticalHeader()->count(), int(all.size()));
            int y = list.rowViewportPosition(0);
            for (int i = 0; i < int(all.size()); ++i) {
                bool underClosed = false;
                for (const SourceRow* p = all[std::size_t(i)]->parent; p; p = p->parent)
                    underClosed = underClosed || !f->groupOpen(p);
                EXPECT_EQ(list.isRowHidden(i), underClosed) << i;
                EXPECT_EQ(list.rowViewportPosition(i), y) << i;
                EXPECT_EQ(list.rowHeight(i), underClosed ? 0 : height) << i;
                y += list.rowHeight(i);
            }
        }
    }
}

// A range too long for one turn of the window's loop is made over several turns while the
// editor shows it is busy (no editing button, no OK), and goes into the list in one insertion
// at the end, selected whole; closing the editor meanwhile leaves the catalogue as it was.
TEST_F(SourceEditor, ALongRangeIsMadeOverSeveralTurnsAndGoesInAtOnce) {
    const BatchAddRequest q = rangeOf("10.0.0.1", "10.0.0.254", 0, 255);  // 65,024 rows
    constexpr int kRows = 254 * 256;
    auto f = form();
    const QAbstractItemModel& model = f->model();
    f->lstList->setCurrentIndex(model.index(0, 0));
    f->hooks.batchAdd = [&](const DecSrcFactoryMgr*) { return std::optional(q); };
    ToldChanges told(model);
    f->batchAdd();
    EXPECT_TRUE(f->searching());
    EXPECT_FALSE(f->btnOk->isEnabled());
    EXPECT_FALSE(f->btnBatchAdd->isEnabled());
    EXPECT_FALSE(f->btnDelete->isEnabled());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(told.inserted.empty());
    f->batchAdd();  // pressed again meanwhile: asks nothing, adds nothing
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !f->searching(); }, 60000));
    ASSERT_EQ(model.rowCount(), 1 + kRows);
    EXPECT_EQ(told.resets, 0);
    ASSERT_EQ(told.inserted.size(), 1u);
    EXPECT_FALSE(told.inserted[0].parent.isValid());
    EXPECT_EQ(told.inserted[0].first, 1);
    EXPECT_EQ(told.inserted[0].last, kRows);
    EXPECT_EQ(f->lstList->selectionModel()->selectedRows().size(), kRows);
    EXPECT_EQ(f->lstList->currentIndex(), model.index(kRows, 0));
    EXPECT_EQ(shownAt(model.index(1, 0), 2), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(shownAt(model.index(1, 0), 9), QStringLiteral("0"));
    EXPECT_EQ(shownAt(model.index(kRows, 0), 2), QStringLiteral("10.0.0.254"));
    EXPECT_EQ(shownAt(model.index(kRows, 0), 9), QStringLiteral("255"));
    EXPECT_TRUE(f->btnOk->isEnabled());
    EXPECT_TRUE(f->btnBatchAdd->isEnabled());

    // Closed while the rows are being made.
    auto closed = form();
    closed->hooks.batchAdd = [&](const DecSrcFactoryMgr*) { return std::optional(q); };
    closed->batchAdd();
    ASSERT_TRUE(closed->searching());
    closed->reject();
    closed.reset();
    vx::test::pumpUntil([] { return false; }, 100);  // nothing runs on later
    EXPECT_EQ(catalogue.localSources.count(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// OK while a range is being made (its button is disabled then, but the confirm can still be
// reached) says why nothing was stored and leaves the editor open; once the rows went in it
// stores them.
TEST_F(SourceEditor, OkWhileARangeIsBeingMadeSaysWhy) {
    const BatchAddRequest q = rangeOf("10.0.0.1", "10.0.0.254", 0, 255);
    auto f = form();
    f->hooks.batchAdd = [&](const DecSrcFactoryMgr*) { return std::optional(q); };
    f->batchAdd();
    ASSERT_TRUE(f->searching());
    asked.clear();
    EXPECT_FALSE(f->confirm());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(srcText("SDecSrcBusyOk").isEmpty());
    EXPECT_EQ(asked[0], srcText("SDecSrcBusyOk"));
    EXPECT_EQ(catalogue.localSources.count(), 1);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !f->searching(); }, 60000));
    asked.clear();
    EXPECT_TRUE(stored(*f));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// The editor stores its own sources (type 1), also one an import typed "Hik" without a
// profile; a video-conference or stream media server source keeps its kind.
TEST_F(SourceEditor, OkStoresTheEditorsOwnTypeButKeepsConferenceAndServerKinds) {
    const struct {
        int given;
        int stored;
    } cases[] = {
        {decSrcTypeFromText(QStringLiteral("Hik")), kDecSrcRtsp},
        {kDecSrcRtsp, kDecSrcRtsp},
        {kDecSrcRdv, kDecSrcRdv},
        {kDecSrcStreamServer, kDecSrcStreamServer},
    };
    ASSERT_NE(cases[0].given, kDecSrcRtsp);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto f = form();
        SourceRow* row = f->rows().addSource(nullptr);
        ASSERT_NE(row, nullptr);
        row->factory.clear();  // no profile
        row->type = c.given;
        const QString name = QStringLiteral("typed %1").arg(c.given);
        row->name = name;
        ASSERT_TRUE(stored(*f));
        DecSourceMgr written;
        written.factories = &profiles;
        loadFromLegacyFiles(written, *ini, QStringLiteral("DEC"), dir.path());
        const DecSource* stored = nullptr;
        for (int i = 0; i < written.localSources.count(); ++i) {
            if (written.localSources.at(i)->storedName() == name)
                stored = written.localSources.at(i);
        }
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->type, c.stored);
    }
}

// OK writes the catalogue's files on the worker: meanwhile the editor is busy and cannot be
// cancelled or confirmed again, and the catalogue is as it was. Files that cannot be written
// are told, leave the stored files as they were and keep the editor open; a later OK stores.
TEST_F(SourceEditor, OkWritesTheFilesOffTheWindowAndAFailedWriteKeepsTheEditorOpen) {
    {
        auto first = form();
        ASSERT_TRUE(stored(*first));
    }
    const QString file = dir.filePath(QString::fromLatin1(kSourceFileName));
    const auto bytesOf = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf();
    ASSERT_FALSE(before.isEmpty());
    auto f = form();
    f->show();
    f->addSource();
    f->addSource();
    std::optional<bool> ended;
    QObject::connect(f.get(), &DecoderSourceForm::storeEnded, [&ended](bool ok) { ended = ok; });
    injectWriteFailureForTests(dir.path(), ENOSPC);
    asked.clear();
    ASSERT_TRUE(f->confirm());
    EXPECT_TRUE(f->searching());
    EXPECT_FALSE(f->btnOk->isEnabled());
    EXPECT_FALSE(f->btnCancel->isEnabled());
    EXPECT_FALSE(f->confirm());  // busy: says so
    f->reject();                 // not while the files are written
    EXPECT_EQ(catalogue.localSources.count(), 1);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return ended.has_value(); }, 30000));
    injectWriteFailureForTests(dir.path(), 0);
    EXPECT_FALSE(*ended);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->searching());
    EXPECT_TRUE(f->btnCancel->isEnabled());
    EXPECT_TRUE(asked.contains(srcText("SDecSrcSaveFail"))) << asked.join(u'\n').toStdString();
    EXPECT_EQ(bytesOf(), before);

    ASSERT_TRUE(stored(*f));
    EXPECT_FALSE(f->isVisible());
    DecSourceMgr back;
    back.factories = &profiles;
    loadFromLegacyFiles(back, *ini, QStringLiteral("DEC"), dir.path());
    EXPECT_EQ(back.localSources.count(), 3);
}

TEST_F(SourceEditor, AutomaticOkSetsThePlatform) {
    auto f = form();
    f->rbAuto->setChecked(true);
    EXPECT_FALSE(f->btnAdd->isEnabled());
    EXPECT_TRUE(f->edtServer->isEnabled());
    f->edtServer->setText(QStringLiteral(" 127.0.0.5:8000 "));
    f->cbbDecSrc->setCurrentText(QStringLiteral("Pellan"));
    ASSERT_TRUE(stored(*f));
    EXPECT_TRUE(catalogue.serverMode);
    EXPECT_EQ(catalogue.serverUrl, QStringLiteral("127.0.0.5:8000"));
    EXPECT_EQ(catalogue.decSrcFactory, QStringLiteral("Pellan"));
    EXPECT_TRUE(catalogue.addToLocalList);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromLatin1(kSourceFileName))));
}

TEST_F(SourceEditor, ImportReplacesRowsAndExportAsksForPasswords) {
    auto f = form();
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Cam,Addr\r\nA,10.1.1.1\r\nB,10.1.1.2\r\nbroken\r\n");
    file.close();
    f->hooks.importChoice = [] { return ImportChoice{}; };
    f->hooks.openFile = [&] { return csv; };
    f->hooks.askMapping = [](const QStringList&) {
        CsvMapping m;
        m.pairs << QStringLiteral("IP=Addr") << QStringLiteral("Name=Cam");
        m.templateSource.password = QStringLiteral("pw");
        return std::optional<CsvMapping>(m);
    };
    f->importSources();
    EXPECT_TRUE(f->searching());  // read on the worker
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !f->searching(); }, 15000));
    EXPECT_EQ(f->rows().sourceCount(), 2);
    EXPECT_EQ(asked.size(), 1);  // the line that did not fit
    EXPECT_EQ(catalogue.localSources.count(), 1);  // not before OK

    // Export: no extension takes the chosen filter's; passwords only when the operator says so.
    for (const PromptButton a : {PromptButton::No, PromptButton::Yes}) {
        answer = a;
        const QString base = dir.filePath(a == PromptButton::Yes ? QStringLiteral("with")
                                                                 : QStringLiteral("without"));
        f->hooks.saveFile = [&](bool& csvFilter) {
            csvFilter = true;
            return base;
        };
        f->exportSources();
        QFile out(base + QStringLiteral(".csv"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll().contains(",pw,"), a == PromptButton::Yes);
    }
    f->hooks.saveFile = [&](bool& csvFilter) {
        csvFilter = false;
        return dir.filePath(QStringLiteral("x"));
    };
    f->exportSources();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("x.dsdat"))));
    // A folder where the file should go cannot be written over.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.csv")));
    f->hooks.saveFile = [&](bool&) { return dir.filePath(QStringLiteral("taken.csv")); };
    asked.clear();
    answer = PromptButton::No;
    f->exportSources();
    EXPECT_TRUE(asked.contains(srcText("SDecSrcExportFail")));
}

TEST_F(SourceEditor, OnvifImportRunsOnTheWorker) {
    platformemu::PlatformEmulator emu;
    ASSERT_TRUE(emu.listen(QHostAddress::LocalHost, 0, 0, 0, QHostAddress::LocalHost, 0));
    auto f = form();
    f->hooks.onvif.target = QHostAddress::LocalHost;
    f->hooks.onvif.port = emu.onvifPort();
    f->hooks.onvif.probeWaitMs = 300;
    f->hooks.importChoice = [] { return ImportChoice{true, QString()}; };
    f->importSources();
    EXPECT_TRUE(f->searching());
    EXPECT_FALSE(f->btnOk->isEnabled());
    ASSERT_TRUE(vx::test::pumpUntil([&] { return !f->searching(); }, 15000));
    ASSERT_EQ(f->rows().sourceCount(), 1);
    EXPECT_EQ(f->rows().all()[0]->name, QStringLiteral("unknow name"));  // no credentials
    EXPECT_TRUE(f->btnOk->isEnabled());
}

TEST(SourceDialogs, BatchAndMappingRules) {
    std::shared_ptr<PromptService> previous;
    QStringList errors;
    previous = setPromptService(std::make_shared<FunctionPromptService>([&](const PromptRequest& r) {
        errors << r.text;
        return PromptButton::Ok;
    }));
    DecSrcFactoryMgr none;
    BatchAddDialog empty(&none);
    empty.confirm();
    EXPECT_EQ(empty.result(), QDialog::Rejected);  // no profile to choose: said so
    EXPECT_EQ(errors, QStringList{QString(srcText("SDecSrcChooseFirst"))
                                      .replace(QLatin1String("%s"), QStringLiteral("服务器类型"))});
    errors.clear();
    DecSrcFactoryMgr one;
    DecSrcFactory rtsp;
    rtsp.factory = QStringLiteral("RTSP");
    one.add(rtsp);
    BatchAddDialog batch(&one);
    batch.edtIPStart->setText(QStringLiteral("192.168.1.300"));
    batch.confirm();
    EXPECT_EQ(errors, (QStringList{srcText("SDecSrcBadIP")}));
    batch.edtIPStart->setText(QStringLiteral(" 192.168.1.5 "));
    batch.confirm();
    EXPECT_EQ(batch.result(), QDialog::Accepted);
    EXPECT_EQ(batch.request().ipStart, QStringLiteral("192.168.1.5"));

    ImportMappingDialog map({QStringLiteral("A"), QStringLiteral("B")}, &one);
    EXPECT_FALSE(map.btnOk->isEnabled());
    auto* channel = static_cast<QSpinBox*>(map.fixedValue(QStringLiteral("Channel")));
    EXPECT_FALSE(channel->isEnabled());  // numbered automatically
    map.chkAutoChannel->setChecked(false);
    EXPECT_TRUE(channel->isEnabled());
    map.mapping(QStringLiteral("Channel"))->setCurrentIndex(2);
    EXPECT_FALSE(channel->isEnabled());
    EXPECT_FALSE(map.chkAutoChannel->isEnabled());
    map.mapping(QStringLiteral("IP"))->setCurrentIndex(1);
    EXPECT_TRUE(map.btnOk->isEnabled());
    EXPECT_TRUE(map.fixedValue(QStringLiteral("Name"))->isEnabled());
    const auto m = map.result();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pairs, (QStringList{"IP=A", "Channel=B"}));
    EXPECT_TRUE(m->templateSource.storedName().isEmpty());

    SourceChoiceDialog choice;
    EXPECT_FALSE(choice.xlspath->isEnabled());
    choice.rbOnvif->setChecked(true);
    EXPECT_TRUE(choice.xlspath->isEnabled());
    choice.chooseXls = [] { return QStringLiteral("/tmp/c.xls"); };
    choice.btnBrowse->click();
    EXPECT_EQ(choice.choice().xlsPath, QStringLiteral("/tmp/c.xls"));
    EXPECT_TRUE(choice.choice().onvif);
    setPromptService(previous);
}

TEST(SourceEditorFlow, FetchOnAWorkerStoresOnlyAfterSuccess) {
    for (const bool ok : {true, false}) {
        QStringList done;
        std::function<void(std::optional<QString>)> pending;
        CatalogueEditorSteps s;
        s.isAdmin = [] { return true; };
        s.showEditor = [] { return std::optional<bool>(true); };
        s.serverMode = [] { return true; };
        s.showError = [&](const QString& t) { done << QStringLiteral("error:") + t; };
        s.fetchServerLater = [&](std::function<void(std::optional<QString>)> d) {
            done << QStringLiteral("fetch");
            pending = std::move(d);
        };
        s.restoreSettings = [&] { done << QStringLiteral("restore"); };
        s.showFetched = [&] { done << QStringLiteral("show"); };
        s.saveCatalogue = [&] { done << QStringLiteral("save catalogue"); };
        s.saveServers = [&] { done << QStringLiteral("save servers"); };
        s.reload = [&] { done << QStringLiteral("reload"); };
        runCatalogueEditor(s);
        // Nothing more happens until the worker answers.
        EXPECT_EQ(done, QStringList{QStringLiteral("fetch")});
        ASSERT_TRUE(pending);
        pending(ok ? std::nullopt : std::optional<QString>(QStringLiteral("down")));
        EXPECT_EQ(done, ok ? (QStringList{"fetch", "save catalogue", "save servers", "show"})
                           : (QStringList{"fetch", "restore", "error:down"}));
    }
}

}  // namespace
}  // namespace vx::codecs
