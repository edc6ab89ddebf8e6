#include "codecs/panel/decoder_panel_actions.h"
#include "codecs/source_editor/decoder_source_form.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "platform_emulator/platform_emulator.h"
#include "testsupport/event_wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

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

    DecSrcFactoryMgr profiles;
    DecSourceMgr catalogue;
    StrmMediaSrvMgr servers;
    QTemporaryDir dir;
    std::unique_ptr<EncryptIniFile> ini;
    std::shared_ptr<PromptService> previous;
    QStringList asked;
    PromptButton answer = PromptButton::Yes;
};

TEST_F(SourceEditor, ShowsTheCatalogueMaskedAndChangesNothingUntilOk) {
    auto f = form();
    ASSERT_EQ(f->lstList->topLevelItemCount(), 1);
    QTreeWidgetItem* item = f->lstList->topLevelItem(0);
    EXPECT_EQ(item->text(0), QStringLiteral("1"));
    EXPECT_EQ(item->text(1), srcText("SDecSrcCustom"));
    EXPECT_EQ(item->text(7), QStringLiteral("******"));
    EXPECT_TRUE(f->lstList->isColumnHidden(7));
    f->chkAdvance->setChecked(true);
    EXPECT_FALSE(f->lstList->isColumnHidden(7));
    EXPECT_FALSE(f->cbbDecSrc->isVisibleTo(f.get()));
    f->act1->trigger();
    EXPECT_TRUE(f->cbbDecSrc->isVisibleTo(f.get()));
    EXPECT_EQ(f->cbbDecSrc->currentText(), QStringLiteral("Harrowfen"));
    EXPECT_EQ(f->edtPassword->echoMode(), QLineEdit::Password);

    // Edits and a cancel: the catalogue and the servers stay.
    f->lstList->setCurrentItem(item);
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
        QTreeWidgetItem* item = f->lstList->topLevelItem(0);
        const int perChar = c.fill.unicode() < 0x80 ? 1 : 2;
        const QString atLimit(c.limit / perChar, c.fill);
        const QString over = atLimit + c.fill;
        asked.clear();
        item->setText(c.column, over);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(QString::number(c.limit))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(f->lstList->headerItem()->text(c.column)));
        EXPECT_NE(item->text(c.column), over);

        item->setText(c.column, atLimit);
        EXPECT_EQ(asked.size(), 1);
        ASSERT_TRUE(f->confirm());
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
    QTreeWidgetItem* group = nullptr;
    for (int i = 0; i < f->lstList->topLevelItemCount(); ++i) {
        if (f->lstList->topLevelItem(i)->text(8) == srcText("SDecSrcNewGroup"))
            group = f->lstList->topLevelItem(i);
    }
    ASSERT_NE(group, nullptr);
    asked.clear();
    group->setText(8, QString(129, u't'));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("128")));
    EXPECT_NE(group->text(8), QString(129, u't'));
}

TEST_F(SourceEditor, ManualOkStoresRowsKeepsTypesAndPlatformSettings) {
    auto f = form();
    f->addGroup();
    f->addSource();  // into the new group
    f->rows().all().back()->factory = QStringLiteral("HikVision");
    ASSERT_TRUE(f->confirm());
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

// A range added into a group shows in the tree numbered on from the rows before it, with
// exactly the added rows selected and the last one current.
TEST_F(SourceEditor, AddedRangeIsSelectedWholeAndNumberedOn) {
    auto f = form();
    f->addGroup();
    f->addSource();  // into the new group
    const BatchAddRequest q = rangeOf("10.0.1.1", "10.0.1.3", 0, 1);
    f->hooks.batchAdd = [&](const DecSrcFactoryMgr*) { return std::optional(q); };
    f->batchAdd();
    ASSERT_EQ(f->lstList->topLevelItemCount(), 2);
    QTreeWidgetItem* group = f->lstList->topLevelItem(1);
    ASSERT_EQ(group->childCount(), 7);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_FALSE(group->isSelected());
    EXPECT_FALSE(group->child(0)->isSelected());
    for (int i = 1; i < 7; ++i) {
        EXPECT_TRUE(group->child(i)->isSelected()) << i;
        EXPECT_EQ(group->child(i)->text(0), QString::number(i + 2)) << i;
    }
    EXPECT_EQ(f->lstList->selectedItems().size(), 6);
    EXPECT_EQ(f->lstList->currentItem(), group->child(6));
    EXPECT_EQ(group->child(6)->text(2), QStringLiteral("10.0.1.3"));
    f->reject();
}

// A single add or delete changes its own item only: every other item stays the one it was
// (a rebuild would make them all anew), the added row is the only one selected and the
// current one, and the numbers shown after the changed row move on or back.
TEST_F(SourceEditor, AnAddOrADeleteChangesItsOwnItemAndTheNumbersAfterIt) {
    auto f = form();
    f->addGroup();
    f->addSource();  // into the new group
    QTreeWidget& list = *f->lstList;
    list.setCurrentItem(list.topLevelItem(0));
    f->addSource();  // at the top level, after the group
    ASSERT_EQ(list.topLevelItemCount(), 3);
    QTreeWidgetItem* first = list.topLevelItem(0);
    QTreeWidgetItem* group = list.topLevelItem(1);
    QTreeWidgetItem* inGroup = group->child(0);
    QTreeWidgetItem* last = list.topLevelItem(2);
    const auto numbers = [&] {
        QStringList out;
        for (QTreeWidgetItemIterator it(&list); *it; ++it)
            out << (*it)->text(0);
        return out.join(u' ');
    };
    EXPECT_EQ(numbers(), QStringLiteral("1  2 3"));

    list.setCurrentItem(inGroup);
    f->addSource();  // into the group, before the last row
    ASSERT_EQ(group->childCount(), 2);
    QTreeWidgetItem* added = group->child(1);
    EXPECT_EQ(list.topLevelItem(0), first);
    EXPECT_EQ(list.topLevelItem(1), group);
    EXPECT_EQ(group->child(0), inGroup);
    EXPECT_EQ(list.topLevelItem(2), last);
    EXPECT_EQ(list.currentItem(), added);
    EXPECT_EQ(list.selectedItems(), QList<QTreeWidgetItem*>{added});
    EXPECT_EQ(f->rowOf(added)->parent, f->rowOf(group));
    EXPECT_EQ(numbers(), QStringLiteral("1  2 3 4"));

    list.setCurrentItem(inGroup, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    f->deleteSelected();
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0), added);
    EXPECT_EQ(list.topLevelItem(2), last);
    EXPECT_EQ(numbers(), QStringLiteral("1  2 3"));
    EXPECT_EQ(f->rows().sourceCount(), 3);

    // The group and a row inside it chosen together go as one.
    list.setCurrentItem(group, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.setCurrentItem(added, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f->deleteSelected();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0), first);
    EXPECT_EQ(list.topLevelItem(1), last);
    EXPECT_EQ(numbers(), QStringLiteral("1 2"));
    EXPECT_EQ(f->rows().root().children.size(), 2u);
    EXPECT_EQ(f->rows().sourceCount(), 2);
    f->reject();
}

// A range add makes the range's items alone, in one insertion after the rows of its group:
// the items before it stay the ones they were and the view hears of the added rows only (no
// reset of the list). After a rebuild the groups are expanded, nested ones too, and no source
// is marked expanded: the view keeps a tracked index for each mark and moves every one after
// an added or removed row, so marks on all sources make each edit cost the whole list.
TEST_F(SourceEditor, ARangeAddMakesItsOwnItemsAndOnlyGroupsAreExpanded) {
    auto f = form();
    QTreeWidget& list = *f->lstList;
    list.setCurrentItem(list.topLevelItem(0));
    f->addGroup();
    f->addSource();  // into the new group
    f->addGroup();   // a group inside the group
    ASSERT_EQ(list.topLevelItemCount(), 2);
    QTreeWidgetItem* conference = list.topLevelItem(0);
    QTreeWidgetItem* group = list.topLevelItem(1);
    QTreeWidgetItem* inGroup = group->child(0);

    struct Inserted {
        QModelIndex parent;
        int first, last;
    };
    std::vector<Inserted> inserted;
    int resets = 0;
    QObject::connect(list.model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex& parent, int first, int last) {
                         inserted.push_back({parent, first, last});
                     });
    QObject::connect(list.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    list.setCurrentItem(conference);
    const BatchAddRequest q = rangeOf("10.0.2.1", "10.0.2.4", 1, 2);
    f->hooks.batchAdd = [&](const DecSrcFactoryMgr*) { return std::optional(q); };
    f->batchAdd();
    ASSERT_EQ(list.topLevelItemCount(), 10);
    EXPECT_EQ(list.topLevelItem(0), conference);
    EXPECT_EQ(list.topLevelItem(1), group);
    EXPECT_EQ(group->child(0), inGroup);
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_FALSE(inserted[0].parent.isValid());
    EXPECT_EQ(inserted[0].first, 2);
    EXPECT_EQ(inserted[0].last, 9);
    EXPECT_EQ(list.selectedItems().size(), 8);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(9));
    EXPECT_EQ(list.topLevelItem(9)->text(0), QStringLiteral("10"));

    f->rebuild();
    std::vector<std::pair<QString, bool>> expanded;
    for (QTreeWidgetItemIterator it(&list); *it; ++it)
        expanded.emplace_back((*it)->text(2), (*it)->isExpanded());
    ASSERT_EQ(expanded.size(), 12u);
    for (const auto& [address, open] : expanded)
        EXPECT_EQ(open, address.isEmpty()) << address.toStdString();  // groups show no address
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
        ASSERT_TRUE(f->confirm());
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

TEST_F(SourceEditor, AutomaticOkSetsThePlatform) {
    auto f = form();
    f->rbAuto->setChecked(true);
    EXPECT_FALSE(f->btnAdd->isEnabled());
    EXPECT_TRUE(f->edtServer->isEnabled());
    f->edtServer->setText(QStringLiteral(" 127.0.0.5:8000 "));
    f->cbbDecSrc->setCurrentText(QStringLiteral("Pellan"));
    ASSERT_TRUE(f->confirm());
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
    EXPECT_EQ(empty.result(), QDialog::Rejected);  // no profile to choose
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
