// The media server dialog over a scripted helper: adapter choice, search, cell checks,
// re-addressing with confirmation, and the MCU list.

#include "codecs/media/media_server_dlg.h"
#include "codecs/media/network_server.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>

namespace vx::codecs::test {
namespace {

class ScriptedHelper final : public NetworkServerHelper {
public:
    bool getAdapters() override {
        adapterNames = {"ppp0", "eth0", "eth1"};
        adapterDescs = {"Dial-up adapter", "Ethernet adapter", "Second Ethernet"};
        adapterPseudo = {false, false, false};
        if (withAny) {
            // As Linux lists them: the pseudo-device of all interfaces first.
            adapterNames.prepend("any");
            adapterDescs.prepend("Pseudo-device that captures on all interfaces");
            adapterPseudo.prepend(true);
        }
        return true;
    }
    bool withAny = false;
    QString eth1Address = QStringLiteral("10.9.0.2");
    QString sendError;  // set: the request cannot be sent on any adapter
    int getAdapterAddresses(const QString& name) override {
        ipAddresses = {name == "eth1" ? eth1Address : "192.168.1.5", "0.0.0.0"};
        return 10;
    }
    int discoverServers(const QString& adapter, int) override {
        searchedOn << adapter;
        if (!sendError.isEmpty()) {
            lastError_ = sendError;
            return -1;
        }
        // A quiet segment: the search waits until it is told to stop (or gives up after two
        // minutes).
        for (int i = 0; i < 12000 && quiet && !(stop && stop->load()); ++i)
            QThread::msleep(10);
        for (const NetworkServer& s : onSegment)
            servers_.push_back(s);
        return int(servers_.size());
    }
    std::atomic<bool> quiet{false};
    bool setServerNetwork(const QString&, const std::array<quint8, 6>& mac, const QString&,
                          const QString& ip, const QString& mask, const QString& gw) override {
        ++sent;
        if (obey)
            for (NetworkServer& s : onSegment)
                if (s.mac == mac)
                    s.ip = ip, s.subMask = mask, s.gateway = gw;
        return true;
    }
    // The MCU commands answer on a later turn, as the server's TCP does.
    int mcuCommands = 0;
    void getMCUList(const QString& server, QObject* receiver,
                    std::function<void(QList<QByteArray>)> done) override {
        later(receiver, [this, server, done] { done(mcusOf.value(server, mcus)); });
    }
    void addMCU(const QString&, const QString& ip, QObject* receiver,
                std::function<void(bool)> done) override {
        later(receiver, [this, ip, done] {
            mcus << ip.toLatin1().leftJustified(16, '\0');
            done(true);
        });
    }
    void deleteMCU(const QString& server, const QByteArray& entry, QObject* receiver,
                   std::function<void(bool)> done) override {
        deleted << server + u' ' + QString::fromLatin1(entry).remove(QChar(0));
        later(receiver, [this, server, entry, done] {
            if (mcusOf.contains(server))
                mcusOf[server].removeAll(entry);
            else
                mcus.removeAll(entry);
            done(true);
        });
    }
    void later(QObject* receiver, std::function<void()> fn) {
        ++mcuCommands;
        QTimer::singleShot(0, receiver, [this, fn] {
            --mcuCommands;
            fn();
        });
    }

    std::vector<NetworkServer> onSegment;
    QStringList searchedOn;
    int sent = 0;
    bool obey = true;
    QList<QByteArray> mcus;
    QHash<QString, QList<QByteArray>> mcusOf;  // per server; others answer `mcus`
    QStringList deleted;                       // "<server> <MCU>" of each delete sent
};

NetworkServer server(const QString& ip, quint8 macLast) {
    NetworkServer s;
    s.ip = ip;
    s.subMask = QStringLiteral("255.255.255.0");
    s.gateway = QStringLiteral("192.168.1.1");
    s.mac = {0, 1, 2, 3, 4, macLast};
    TermInfo t;
    t.mcuIP = QStringLiteral("10.1.0.1");
    t.mcuPort = QStringLiteral("1720");
    t.termIP = QStringLiteral("10.0.0.9");
    t.termPort = QStringLiteral("5000");
    t.streamType = 2;
    s.terms.push_back(t);
    return s;
}

class MediaServerDialog : public ::testing::Test {
protected:
    void SetUp() override {
        previous = setPromptService(std::make_shared<FunctionPromptService>(
            [this](const PromptRequest& r) {
                shown << r.text;
                return yes ? PromptButton::Yes : PromptButton::No;
            },
            [this](const TextPromptRequest&) { return typed; }));
        helper.onSegment = {server("192.168.1.20", 1), server("192.168.1.30", 2)};
    }
    void TearDown() override { setPromptService(previous); }
    // Lets the dialog's thread run until its discovery is done.
    static bool searched(const MediaServerDlg& dlg) {
        return QTest::qWaitFor([&dlg] { return !dlg.searching(); }, 5000);
    }
    std::shared_ptr<PromptService> previous;
    QStringList shown;
    bool yes = true;
    std::optional<QString> typed;
    ScriptedHelper helper;
};

TEST_F(MediaServerDialog, PicksTheFirstAdapterThatIsNoDialUpAndRemembersIt) {
    EncryptIniFile ini(QString(), false);
    {
        MediaServerDlg dlg(&ini, helper);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("网络服务器"));
        EXPECT_EQ(dlg.cxcbbAdapterList->currentIndex(), 1);
        EXPECT_EQ(dlg.cxcbbLocalIPList->currentText(), QStringLiteral("192.168.1.5"));
        dlg.cxcbbAdapterList->setCurrentIndex(2);
    }
    EXPECT_EQ(ini.readString("Adapter", "AdapterName"), QStringLiteral("eth1"));
    EXPECT_EQ(ini.readString("Adapter", "AdapterDesc"), QStringLiteral("Second Ethernet"));
    EXPECT_EQ(ini.readString("Adapter", "LocalIP"), QStringLiteral("10.9.0.2"));
    MediaServerDlg again(&ini, helper);
    EXPECT_EQ(again.cxcbbAdapterList->currentIndex(), 2);
}

// The address box shows its address whole: the first adapter's, and a longer one that
// another adapter brings after the dialog opened.
TEST_F(MediaServerDialog, TheAddressBoxShowsEveryAddressWhole) {
    helper.eth1Address = QStringLiteral("192.168.100.200");
    MediaServerDlg dlg(nullptr, helper);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const auto room = [](const QComboBox& box) {
        QStyleOptionComboBox o;
        o.initFrom(&box);
        o.currentText = box.currentText();
        o.frame = box.hasFrame();
        return box.style()
            ->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, &box)
            .width();
    };
    for (const int adapter : {1, 2}) {
        dlg.cxcbbAdapterList->setCurrentIndex(adapter);
        QComboBox& box = *dlg.cxcbbLocalIPList;
        // The layout gives the box its new size on a later turn of the window.
        const int needed = box.fontMetrics().horizontalAdvance(box.currentText());
        EXPECT_TRUE(QTest::qWaitFor([&] { return needed <= room(box); }, 5000))
            << box.currentText().toStdString() << " needs " << needed << " px, has "
            << room(box);
    }
    EXPECT_EQ(dlg.cxcbbLocalIPList->currentText(), QStringLiteral("192.168.100.200"));
}

TEST_F(MediaServerDialog, SearchShowsServersAndTheirTerminals) {
    MediaServerDlg dlg(nullptr, helper);
    dlg.cxBtnSearchIP->click();
    ASSERT_TRUE(searched(dlg));
    EXPECT_EQ(helper.searchedOn, QStringList{"eth0"});
    ASSERT_EQ(dlg.cxTreeListIP->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.cxTreeListIP->topLevelItem(1)->text(3), QStringLiteral("修改"));
    ASSERT_EQ(dlg.cxTreeListTerm->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.cxTreeListTerm->topLevelItem(0)->text(4), QStringLiteral("辅码流"));
    helper.onSegment.clear();
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    EXPECT_EQ(shown.last(), QStringLiteral("未查找到内容!"));
    EXPECT_TRUE(dlg.cxBtnSearchIP->isEnabled());
}

// Linux lists the "any" pseudo-device first: the search starts on a real adapter, and a
// request that could not be sent is told as such, not as an empty segment.
TEST_F(MediaServerDialog, TheSearchStartsOnARealAdapterAndTellsARequestNotSent) {
    helper.withAny = true;
    MediaServerDlg dlg(nullptr, helper);
    EXPECT_EQ(dlg.cxcbbAdapterList->currentText(), QStringLiteral("Ethernet adapter"));
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    EXPECT_EQ(helper.searchedOn, QStringList{"eth0"});

    helper.sendError = QStringLiteral("send: Operation not permitted");
    for (const int adapter : {0, 1}) {
        dlg.cxcbbAdapterList->setCurrentIndex(adapter);
        shown.clear();
        dlg.search();
        ASSERT_TRUE(searched(dlg));
        EXPECT_EQ(shown, QStringList{QStringLiteral("查找请求未能从该网卡发出：send: Operation not permitted")});
        EXPECT_TRUE(dlg.cxBtnSearchIP->isEnabled());
    }
}

// The discovery runs off the dialog's thread: the dialog goes on with its events while the
// segment is quiet, and closing it ends the search at once.
TEST_F(MediaServerDialog, ASearchLeavesTheDialogRunningAndEndsWithIt) {
    helper.quiet = true;
    QElapsedTimer t;
    {
        MediaServerDlg dlg(nullptr, helper);
        t.start();
        dlg.search();
        EXPECT_TRUE(dlg.searching());  // it did not wait for the quiet segment
        EXPECT_FALSE(dlg.cxBtnSearchIP->isEnabled());
        EXPECT_FALSE(dlg.cxTreeListIP->isEnabled());
        int ticks = 0;
        QTimer paint;
        QObject::connect(&paint, &QTimer::timeout, [&ticks] { ++ticks; });
        paint.start(10);
        EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 5; }, 30000));
        EXPECT_TRUE(dlg.searching());
        t.restart();
    }
    EXPECT_LT(t.elapsed(), 60000);  // the quiet search was not waited out
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Once the servers answer, they show.
    helper.quiet = false;
    MediaServerDlg dlg(nullptr, helper);
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    EXPECT_EQ(dlg.cxTreeListIP->topLevelItemCount(), 2);
    EXPECT_TRUE(dlg.cxBtnSearchIP->isEnabled());
    EXPECT_TRUE(dlg.cxTreeListIP->isEnabled());
}

TEST_F(MediaServerDialog, RefusedCellsGetTheirValueBack) {
    MediaServerDlg dlg(nullptr, helper);
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    QTreeWidgetItem* row = dlg.cxTreeListIP->topLevelItem(0);
    struct Case {
        int column;
        const char* text;
        const char* message;
        const char* restored;
    };
    const Case cases[] = {{2, "0.0.0.0", "网关设置不合法", "192.168.1.1"},
                          {0, "300.1.1.1", "IP设置不合法", "192.168.1.20"},
                          {1, "mask", "子网掩码设置不合法", "255.255.255.0"}};
    for (const Case& c : cases) {
        row->setText(c.column, QString::fromLatin1(c.text));
        EXPECT_EQ(shown.last(), QString::fromUtf8(c.message));
        EXPECT_EQ(row->text(c.column), QString::fromLatin1(c.restored));
    }
}

TEST_F(MediaServerDialog, ReaddressingAsksAndKeepsOnlyWhatTheServerConfirms) {
    MediaServerDlg dlg(nullptr, helper);
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    QTreeWidgetItem* row = dlg.cxTreeListIP->topLevelItem(0);
    dlg.applyServerRow(row);
    ASSERT_TRUE(searched(dlg));
    EXPECT_EQ(shown.last(), QStringLiteral("没有修改项！"));
    EXPECT_EQ(helper.sent, 0);

    row->setText(0, QStringLiteral("192.168.1.21"));
    yes = false;  // the operator declines
    dlg.applyServerRow(row);
    ASSERT_TRUE(searched(dlg));
    EXPECT_EQ(helper.sent, 0);

    yes = true;
    helper.obey = false;  // sent, but the server keeps its address
    dlg.applyServerRow(row);
    ASSERT_TRUE(searched(dlg));
    EXPECT_EQ(helper.sent, 1);
    EXPECT_EQ(helper.servers()[0].ip, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(row->text(0), QStringLiteral("192.168.1.20"));

    helper.obey = true;
    row->setText(0, QStringLiteral("192.168.1.21"));
    dlg.applyServerRow(row);
    ASSERT_TRUE(searched(dlg));
    EXPECT_TRUE(shown.contains(QStringLiteral("参数发送成功！")));
    EXPECT_EQ(helper.servers()[0].ip, QStringLiteral("192.168.1.21"));
}

TEST_F(MediaServerDialog, McuListRowsAddAndDelete) {
    MediaServerDlg dlg(nullptr, helper);
    const auto answered = [this] {
        return QTest::qWaitFor([this] { return helper.mcuCommands == 0; }, 5000);
    };
    dlg.refreshMcuList();
    EXPECT_EQ(shown.last(), QStringLiteral("无可连接服务器！"));
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    helper.mcus = {QByteArray("10.1.0.1").leftJustified(16, '\0'),
                   QByteArray("10.1.0.2").leftJustified(16, '\0'),
                   QByteArray("10.1.0.3").leftJustified(16, '\0')};
    dlg.cxbtnRefreshMCUList->click();
    ASSERT_TRUE(answered());
    ASSERT_EQ(dlg.cxTreeListMCU->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.cxTreeListMCU->topLevelItem(i)->text(1), QStringLiteral("删除"));
    typed = QStringLiteral("10.1.0.x");
    dlg.addMcu();
    EXPECT_EQ(shown.last(), QStringLiteral("输入MCU地址不合法!"));
    typed = QStringLiteral("10.1.0.4");
    dlg.addMcu();
    ASSERT_TRUE(answered());
    EXPECT_EQ(dlg.cxTreeListMCU->topLevelItemCount(), 4);
    dlg.deleteMcu(dlg.cxTreeListMCU->topLevelItem(0));
    EXPECT_EQ(shown.last(), QStringLiteral("确定要删除吗？"));
    ASSERT_TRUE(answered());
    ASSERT_EQ(dlg.cxTreeListMCU->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.cxTreeListMCU->topLevelItem(0)->text(0), QStringLiteral("10.1.0.2"));
}

// An MCU address is read by the one strict rule once the blanks around it are gone: what
// goes to the server is the address alone, and forms the rule refuses are refused.
TEST_F(MediaServerDialog, AnMcuAddressIsSentTrimmedOrRefusedByTheStrictRule) {
    MediaServerDlg dlg(nullptr, helper);
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    const struct {
        const char* typed;
        const char* sent;  // nullptr: refused
    } cases[] = {
        {"10.1.0.4", "10.1.0.4"},     {"10.1.0.4 ", "10.1.0.4"},   {" 10.1.0.4", "10.1.0.4"},
        {"\t10.1.0.4  ", "10.1.0.4"}, {"01.02.03.004", nullptr},   {"10.1.0", nullptr},
        {"10.1.0.4.5", nullptr},      {"10.1 .0.4", nullptr},      {"0.0.0.0", nullptr},
        {"10.1.0.256", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        helper.mcus.clear();
        shown.clear();
        typed = QString::fromLatin1(c.typed);
        dlg.addMcu();
        ASSERT_TRUE(QTest::qWaitFor([this] { return helper.mcuCommands == 0; }, 5000));
        if (c.sent) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
            EXPECT_EQ(helper.mcus, QList<QByteArray>{QByteArray(c.sent).leftJustified(16, '\0')});
        } else {
            EXPECT_EQ(shown, QStringList{QStringLiteral("输入MCU地址不合法!")});
            EXPECT_TRUE(helper.mcus.isEmpty());
        }
    }
}

// The MCU grid shows only the focused server's list: a focus change clears it, an answer for
// a server no longer focused is dropped, and Delete goes to the server whose list it is.
TEST_F(MediaServerDialog, McuAnswersAndDeletesBelongToTheServerAsked) {
    MediaServerDlg dlg(nullptr, helper);
    const auto answered = [this] {
        return QTest::qWaitFor([this] { return helper.mcuCommands == 0; }, 5000);
    };
    const auto mcu = [](const char* ip) { return QByteArray(ip).leftJustified(16, '\0'); };
    helper.mcusOf[QStringLiteral("192.168.1.20")] = {mcu("10.1.0.1")};
    helper.mcusOf[QStringLiteral("192.168.1.30")] = {mcu("10.3.0.1"), mcu("10.3.0.2")};
    dlg.search();
    ASSERT_TRUE(searched(dlg));
    QTreeWidgetItem* first = dlg.cxTreeListIP->topLevelItem(0);
    QTreeWidgetItem* second = dlg.cxTreeListIP->topLevelItem(1);
    const auto shownMcus = [&dlg] {
        QStringList rows;
        for (int i = 0; i < dlg.cxTreeListMCU->topLevelItemCount(); ++i)
            rows << dlg.cxTreeListMCU->topLevelItem(i)->text(0);
        return rows;
    };

    // The first server's list, then a focus change: the grid empties.
    dlg.cxTreeListIP->setCurrentItem(first);
    dlg.refreshMcuList();
    ASSERT_TRUE(answered());
    EXPECT_EQ(shownMcus(), QStringList{"10.1.0.1"});
    dlg.cxTreeListIP->setCurrentItem(second);
    EXPECT_EQ(shownMcus(), QStringList{});

    // An answer that arrives after the focus moved on is not shown.
    dlg.cxTreeListIP->setCurrentItem(first);
    dlg.refreshMcuList();
    dlg.cxTreeListIP->setCurrentItem(second);
    ASSERT_TRUE(answered());
    EXPECT_EQ(shownMcus(), QStringList{});

    // The focused server's own list; Delete goes to it.
    dlg.refreshMcuList();
    ASSERT_TRUE(answered());
    ASSERT_EQ(shownMcus(), (QStringList{"10.3.0.1", "10.3.0.2"}));
    dlg.deleteMcu(dlg.cxTreeListMCU->topLevelItem(0));
    ASSERT_TRUE(answered());
    EXPECT_EQ(helper.deleted, QStringList{"192.168.1.30 10.3.0.1"});
    EXPECT_EQ(shownMcus(), QStringList{"10.3.0.2"});
}

}  // namespace
}  // namespace vx::codecs::test
