// Texts the console shows outside its dialogs: the captions of message boxes, the window
// information the canvas draws, the log list's headers, the codec cards' answers, the
// display-wall warnings and the scene failures. With English chosen none of them may show
// Chinese; back in Chinese each shows its Chinese text again.
#include "codecs/cards/decoder_card_actions.h"
#include "codecs/decoder_texts.h"
#include "codecs/media/strm_media_server.h"
#include "drivers/panels/display_walls.h"
#include "foundation/app/refused_files.h"
#include "foundation/delphi/rect.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/modal_driver.h"
#include "foundation/ui/message_box_prompt.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/screen_fit.h"
#include "foundation/users/user_mgr.h"
#include "main/look/shell_texts.h"
#include "main/look/shipped_files.h"
#include "main/oplog/log_list_model.h"
#include "main/shell/close_query.h"
#include "main/shell/window_launchers.h"
#include "scenes/scene_operations.h"
#include "wall/wall_texts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>
#include <functional>
#include <optional>

using namespace vx;

namespace {

// One row of the table. The texts come from a function, not a stored list, because the test calls
// it once under each language and each call must read the texts as they stand at that moment.
struct ShownTexts {
    const char* what;
    std::function<QStringList()> texts;
};

// Asks through headerData with its default role, the way a view does, and returns copies. A list
// taken under one language can therefore still be compared after a switch.
QStringList headersOf(const LogListModel& model) {
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c)
        out << model.headerData(c, Qt::Horizontal).toString();
    return out;
}

// Each row must give at least one text, the same number in both languages, and no empty one. Each
// text must also hold some Chinese when Chinese is chosen, so a text made of digits alone, for
// instance, would fail here.
std::vector<ShownTexts> shownTexts() {
    return {
        {"message box captions",
         [] {
             return QStringList{
                 promptCaption(PromptKind::Error), promptCaption(PromptKind::Warning),
                 promptCaption(PromptKind::Information), promptCaption(PromptKind::Question)};
         }},
        {"window information on the canvas",
         [] {
             return windowInfoLines(3, 2, Rect{10, 20, 110, 70});
         }},
        {"log list headers and file filter",
         [] {
             // The model is built anew on each call, so this row covers headers read from a new
             // model. Headers of a model that lives through a switch are covered by the last test.
             LogListModel model;
             return headersOf(model) << logListFileFilter();
         }},
        {"codec answers",
         [] {
             codecs::StrmChannelInfo info;
             info.mode = 2;
             info.windows[0] = {QStringLiteral("10.0.0.5"), 1, 0, 8000, true};
             return QStringList{
                 codecs::decoderErrorText(1202), codecs::decoderErrorText(1799),
                 codecs::strmChannelInfoText(QStringLiteral("10.0.0.2"), 17378, 2, info)};
         }},
        {"scene and file failures",
         [] {
             return QStringList{sceneSaveFailedText(QStringLiteral("S1")), sceneNotHeldText(4),
                                fileNotWrittenText(QStringLiteral("/tmp/x.ini"))};
         }},
        {"the password question on closing",
         [] {
             // Collects the caption and label of the text prompt. If closing asked nothing, the
             // list would stay empty and the test's check for an empty list would fail, instead of
             // passing with nothing looked at.
             QStringList asked;
             // Swaps in a service made of two functions, so no real box opens and waits. Choice
             // questions are answered with Cancel, and a text prompt is recorded and left without
             // an entry. The second function holds a reference to the local list, so the previous
             // service has to be put back before this function returns.
             auto previous = setPromptService(std::make_shared<FunctionPromptService>(
                 [](const PromptRequest&) { return PromptButton::Cancel; },
                 [&asked](const TextPromptRequest& r) -> std::optional<QString> {
                     asked << r.caption << r.label;
                     return std::nullopt;
                 }));
             // A fresh folder keeps the test away from any real user file. It is declared before
             // the user manager and so is removed after it.
             QTemporaryDir dir;
             UserMgr users(dir.filePath(QStringLiteral("Users.dat")), UserMgr::Defaults{});
             // The result is not used, since this row is about what gets asked and not whether the
             // window may close.
             mayCloseMainWindow(false, true, users, nullptr, [](bool) {});
             setPromptService(previous);
             return asked;
         }},
        {"display-wall cells left as they were",
         [] {
             return QStringList{DisplayWalls::screenOffText(QStringLiteral("1,2")),
                                DisplayWalls::unansweredText(QStringLiteral("1,2,3,4"))};
         }},
        {"backup and restore file filter", [] { return QStringList{backupFileFilter()}; }},
        {"rename prompts and menus",
         [] {
             return QStringList{resText("SRenameCap"), resText("SRenamePrompt"),
                                shellText("SRenameMenu"), shellText("SPropertyMenu"),
                                shellText("SWallNameFmt").arg(1)};
         }},
    };
}

// The language manager and the resource texts are shared by the whole process. The fixture
// therefore points them at the shipped language files before each test and undoes that afterwards.
class ConsolePrompts : public ::testing::Test {
protected:
    void SetUp() override {
        LangMgr& manager = getLangManager();
        manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
        // 1033 and 2052 are the Windows language identifiers of US English and simplified Chinese.
        // The position is looked up by identifier, so the tests don't depend on the order in which
        // the languages are listed.
        english = manager.indexOfLanguage(1033);
        chinese = manager.indexOfLanguage(2052);
        // A negative position means the language was not found. A fatal failure in SetUp makes
        // gtest skip the test body, so no test runs with a bad index.
        ASSERT_GE(english, 0);
        ASSERT_GE(chinese, 0);
    }
    // Also runs when SetUp failed. The manager is left on a folder without language files, so the
    // shipped ones don't carry over into later tests.
    void TearDown() override {
        getLangManager().setLanguagePath(empty.path());
        resourceTexts().reset();
    }

    // A member rather than a local, so that the folder still exists when TearDown hands over its
    // path.
    QTemporaryDir empty;
    int english = -1;
    int chinese = -1;
};

// Each row is read in English first and then in Chinese, so the Chinese pass also catches a text
// that was kept from the English one.
TEST_F(ConsolePrompts, ShowEnglishWithEnglishChosenAndChineseAfterASwitchBack) {
    LangMgr& manager = getLangManager();
    for (const ShownTexts& s : shownTexts()) {
        // Chosen again for every row, because the row before left Chinese chosen.
        ASSERT_TRUE(manager.setCurrentIndex(english));
        const QStringList inEnglish = s.texts();
        ASSERT_FALSE(inEnglish.isEmpty()) << s.what;
        // Emptiness is checked separately, since an empty text has no Chinese in it and would
        // otherwise count as good English.
        for (const QString& t : inEnglish)
            EXPECT_TRUE(!t.isEmpty() && !test::showsChinese(t))
                << s.what << ": \"" << t.toStdString() << "\"";
        ASSERT_TRUE(manager.setCurrentIndex(chinese));
        const QStringList inChinese = s.texts();
        // Stops when a text is missing in one language, which the loop below could not notice by
        // itself.
        ASSERT_EQ(inChinese.size(), inEnglish.size()) << s.what;
        for (const QString& t : inChinese)
            EXPECT_TRUE(test::showsChinese(t)) << s.what << ": \"" << t.toStdString() << "\"";
    }
}

// Works in two parts: one modal box measured while it is open, then a box for every pairing of
// kind and text, all open together and measured after a wait.
TEST_F(ConsolePrompts, BoxesAreTitledByKindAndWideEnoughToShowTheTitle) {
    ASSERT_TRUE(getLangManager().setCurrentIndex(english));
    // A question (the exit question) is not titled "Information".
    EXPECT_EQ(promptCaption(PromptKind::Question), QStringLiteral("Confirm"));
    EXPECT_EQ(promptCaption(PromptKind::Information), QStringLiteral("Information"));
    // "Done." alone made a box so narrow that the title showed as "...".
    MessageBoxPromptService service;
    // Filled in by the driver while the box is open, because ask gives the test no access to the
    // box.
    int width = 0;
    int titleWidth = 0;
    QString title;
    // Must be set up before ask, which doesn't return until the box is answered. The accept at the
    // end is what lets it return.
    test::ModalDriver<QMessageBox> driver([&](QMessageBox& box) {
        width = box.width();
        title = box.windowTitle();
        titleWidth = box.fontMetrics().horizontalAdvance(title);
        box.accept();
    });
    PromptRequest request;
    request.kind = PromptKind::Information;
    request.text = QStringLiteral("Done.");
    service.ask(request);
    ASSERT_TRUE(driver.acted());
    EXPECT_EQ(title, QStringLiteral("Information"));
    // Room for the title beside a title bar's icon and buttons.
    EXPECT_GE(width, titleWidth + 150) << width;

    // Every kind of box is wide and tall enough for its whole text and its buttons, whatever
    // the text: short, a long sentence, many lines, a path that cannot wrap, Chinese; also
    // with every window kept inside its screen, as the console does when it starts.
    installWindowFitting();
    const QString texts[] = {
        QStringLiteral("Done."),
        QStringLiteral("The display wall's link could not be opened: the serial port named in "
                       "the wall's link settings is not there or another program holds it. "
                       "Choose another port or close the other program, then try again."),
        QStringLiteral("Not sent:\nline one\nline two\nline three\nline four\nline five\n"
                       "line six\nline seven"),
        QStringLiteral("/home/operator/.local/share/videowall-console/Config/LargeScreen/"
                       "Group1/LargeScrConfig_of_the_north_hall_wall_written_at_start.ini"),
        QStringLiteral("大屏通讯设置未能保存：文件无法写入，请检查数据文件夹的权限后重试。"),
        // One line wider than a common screen.
        QStringLiteral("大屏通讯设置未能打开串口：串口不存在或已被其他程序占用，请在大屏通讯设置中"
                       "选择其他串口，或者关闭占用该串口的程序之后再试一次；如果大屏通过网络连接，"
                       "请检查大屏的地址和端口是否正确，以及网络是否连通。"),
    };
    const PromptKind kinds[] = {PromptKind::Error, PromptKind::Warning, PromptKind::Information,
                                PromptKind::Question};
    // The guarded pointer turns null if a box is deleted during the wait, so the check below fails
    // cleanly instead of reading freed memory.
    struct Shown {
        std::string what;
        QPointer<QMessageBox> box;
    };
    std::vector<Shown> shown;
    for (const PromptKind kind : kinds) {
        for (const QString& text : texts) {
            PromptRequest r;
            r.kind = kind;
            r.text = text;
            // A question carries two buttons and the other kinds one, so both button rows are
            // measured.
            r.buttons = kind == PromptKind::Question
                            ? int(PromptButton::Yes) | int(PromptButton::No)
                            : int(PromptButton::Ok);
            // askLater doesn't hand back its box, so the new one is found as the message box that
            // was not among the top-level widgets before the call.
            const QWidgetList before = QApplication::topLevelWidgets();
            service.askLater(r, [](PromptButton) {});
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* b = qobject_cast<QMessageBox*>(w); b && !before.contains(w))
                    shown.push_back({promptCaption(kind).toStdString() + ": " + text.toStdString(), b});
            }
        }
    }
    // Four kinds times six texts make 24 boxes. A smaller number would mean some request opened no
    // box of its own, and the loop below would silently measure too few.
    ASSERT_EQ(shown.size(), std::size(kinds) * std::size(texts));
    // Measured once the window system placed and framed them (and the fitting checked them).
    QTest::qWait(1800);
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.what);
        ASSERT_FALSE(s.box.isNull());
        QMessageBox& b = *s.box;
        const QRect inside = b.rect();
        // This is the object name Qt gives the label holding a message box's text. QMessageBox has
        // no accessor for that label, hence the lookup by name.
        auto* label = b.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        const QRect at(label->mapTo(&b, QPoint(0, 0)), label->size());
        EXPECT_TRUE(inside.contains(at)) << "box " << b.width() << "x" << b.height();
        // A wrapped label needs more height the narrower it is, so the height is worked out for
        // its present width. An unwrapped one needs just its size hint.
        EXPECT_GE(label->height(), label->wordWrap() ? label->heightForWidth(label->width())
                                                     : label->sizeHint().height())
            << "label " << label->width() << "x" << label->height();
        // A wrapped label can make up for lost width with more lines, so its minimum is enough. An
        // unwrapped one must fit its longest line.
        EXPECT_GE(label->width(), label->wordWrap() ? label->minimumSizeHint().width()
                                                    : label->sizeHint().width())
            << "label " << label->width() << "x" << label->height();
        const QList<QAbstractButton*> buttons = b.buttons();
        ASSERT_FALSE(buttons.isEmpty());
        for (QAbstractButton* button : buttons)
            EXPECT_TRUE(inside.contains(QRect(button->mapTo(&b, QPoint(0, 0)), button->size())))
                << "box " << b.width() << "x" << b.height();
        EXPECT_GE(b.width(), b.fontMetrics().horizontalAdvance(b.windowTitle()) + 150);
        b.close();
    }
    // Carries out posted deletions now, as the test doesn't go back to an event loop that would do
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A question asked for later without a parent (the lost-link question of the link's timer)
// stays in front of the console's main window, which a click on the window would otherwise
// raise over it, and blocks nothing: the window goes on while it waits. One asked with a
// parent stays window-modal over it.
TEST_F(ConsolePrompts, AQuestionAskedLaterStaysInFrontOfTheMainWindowWithoutBlockingIt) {
    // Never passed to the service. The first case expects a box asked without a parent to take
    // this window as its owner by itself.
    QMainWindow main;
    main.show();
    QWidget dialogOwner;
    MessageBoxPromptService service;
    // The parent is what the request carries, while the owner is what the box must end up with.
    // They differ only in the first case.
    const struct {
        const char* what;
        QWidget* parent;
        QWidget* owner;
        Qt::WindowModality modality;
    } cases[] = {
        {"no parent", nullptr, &main, Qt::NonModal},
        {"a parent", &dialogOwner, &dialogOwner, Qt::WindowModal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PromptRequest request;
        request.kind = PromptKind::Question;
        request.text = QStringLiteral("Still there?");
        request.buttons = int(PromptButton::Ok) | int(PromptButton::Cancel);
        request.parent = c.parent;
        std::optional<PromptButton> answer;
        service.askLater(request, [&answer](PromptButton b) { answer = b; });
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The visibility check passes over boxes that were closed but not yet deleted.
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), c.owner);
        EXPECT_EQ(box->windowModality(), c.modality);
        // askLater has returned while the box is still unanswered, which shows that it doesn't
        // wait for the user.
        EXPECT_FALSE(answer.has_value());
        box->button(QMessageBox::Cancel)->click();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, PromptButton::Cancel);
        // Clears away this round's box before the next search, and before the answer its
        // completion refers to goes out of scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A question asked for later that no longer holds is taken back by its text: its box goes
// unanswered (its completion never runs), and another question stays open.
TEST_F(ConsolePrompts, AQuestionTakenBackClosesUnansweredAndLeavesTheOthers) {
    QMainWindow main;
    main.show();
    MessageBoxPromptService service;
    // The completion writes through a reference, so the variable passed in must outlive the box.
    const auto ask = [&service](const QString& text, std::optional<PromptButton>& answer) {
        PromptRequest request;
        request.kind = PromptKind::Question;
        request.text = text;
        request.buttons = int(PromptButton::Ok) | int(PromptButton::Cancel);
        service.askLater(request, [&answer](PromptButton b) { answer = b; });
    };
    // Sorted because Qt promises no order for its widget list. "Something else?" thus comes before
    // "The link is lost." although it was asked second.
    const auto openBoxes = [] {
        QStringList texts;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                texts << b->text();
        }
        texts.sort();
        return texts;
    };
    std::optional<PromptButton> lost;
    std::optional<PromptButton> other;
    ask(QStringLiteral("The link is lost."), lost);
    ask(QStringLiteral("Something else?"), other);
    ASSERT_EQ(openBoxes(), (QStringList{QStringLiteral("Something else?"),
                                        QStringLiteral("The link is lost.")}));

    // The text is the key, so it must be the same as the one asked with.
    service.withdrawLater(QStringLiteral("The link is lost."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openBoxes(), QStringList{QStringLiteral("Something else?")});
    EXPECT_FALSE(lost.has_value());
    EXPECT_FALSE(other.has_value());

    // Answers whatever is still open. The withdrawn question must stay without an answer even
    // after this, so its completion was dropped and not just delayed.
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            b->button(QMessageBox::Ok)->click();
    }
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(*other, PromptButton::Ok);
    EXPECT_FALSE(lost.has_value());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Here the model and the action are created once and live through both switches, unlike the
// table's rows, which fetch their texts afresh.
TEST_F(ConsolePrompts, ListHeadersAndMenuItemsFollowASwitchWhileShown) {
    LangMgr& manager = getLangManager();
    ASSERT_TRUE(manager.setCurrentIndex(chinese));
    LogListModel model;
    QAction clear;
    // Takes a function rather than a text, so the caption can be fetched again when the language
    // changes.
    followLanguage(&clear, [] { return shellText("SLogListClear"); });
    const QStringList chineseHeaders = headersOf(model);
    const QString chineseClear = clear.text();
    // Attached after Chinese was chosen, so the count of one below belongs to the switch to
    // English alone.
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);

    ASSERT_TRUE(manager.setCurrentIndex(english));
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(headersOf(model), (QStringList{QStringLiteral("Time"), QStringLiteral("Source"),
                                             QStringLiteral("Type"), QStringLiteral("Content")}));
    EXPECT_EQ(clear.text(), QStringLiteral("Clear the log"));

    ASSERT_TRUE(manager.setCurrentIndex(chinese));
    EXPECT_EQ(headersOf(model), chineseHeaders);
    EXPECT_EQ(clear.text(), chineseClear);
}

}  // namespace
