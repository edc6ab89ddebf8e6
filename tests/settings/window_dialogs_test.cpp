// The window dialogs: property, source crop with its live preview, input choice and the
// power countdown.

#include "settings/settings_fixture.h"
#include "settings/window_dialog_forms.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace vx {
namespace {

TEST(WindowProperty, ShowsTheCaptionAndReturnsOriginPlusSize) {
    FrmSProperty form(QStringLiteral("DVI-1"), Rect(100, 120, 1060, 660));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DVI-1"));
    EXPECT_TRUE(form.edtCaption->isReadOnly());
    EXPECT_EQ(form.seW->value(), 960);
    EXPECT_EQ(form.seH->value(), 540);
    form.seX->setValue(0);
    form.seW->setValue(1920);
    EXPECT_EQ(form.rect(), Rect(0, 120, 1920, 660));
}

struct Preview {
    std::vector<std::pair<Rect, bool>> applied;
    CropPreviewTarget target(const Rect& crop, bool valid) {
        return {crop, valid, [this](const Rect& r, bool v) { applied.push_back({r, v}); }};
    }
};

TEST(SourceCrop, MarginsAreClampedTo2048) {
    VXSubWinForm form({QStringLiteral("裁剪1"), 0, 0, 0, 0}, std::nullopt);
    form.seLeft->setValue(3000);
    EXPECT_EQ(form.seLeft->value(), 2048);
    form.seBottom->selectAll();
    QTest::keyClicks(form.seBottom, QStringLiteral("3000"));
    form.seBottom->interpretText();
    EXPECT_EQ(form.seBottom->value(), 2048);
    EXPECT_EQ(form.crop(), (SourceCrop{QStringLiteral("裁剪1"), 2048, 0, 0, 2048}));
}

TEST(SourceCrop, ChangesArePreviewedAfterAPauseAndCancelPutsTheOldCropBack) {
    Preview preview;
    VXSubWinForm form({QStringLiteral("裁剪1"), 10, 0, 0, 0},
                      preview.target(Rect(10, 0, 0, 0), true));
    form.seTop->setValue(5);  // not shown yet: no preview
    EXPECT_FALSE(form.tmrPreview->isActive());
    form.show();
    form.seRight->setValue(3000);
    form.seRight->setValue(40);
    EXPECT_TRUE(form.tmrPreview->isActive());
    EXPECT_EQ(form.tmrPreview->interval(), 300);
    EXPECT_TRUE(preview.applied.empty());
    ASSERT_TRUE(test::eventually([&] { return preview.applied.size() == 1u; }, 30000));
    EXPECT_EQ(preview.applied[0], (std::pair<Rect, bool>{Rect(10, 5, 40, 0), true}));
    form.seLeft->setValue(0);
    form.seTop->setValue(0);
    form.seRight->setValue(0);
    form.previewNow();
    EXPECT_EQ(preview.applied[1], (std::pair<Rect, bool>{Rect(), false}));
    form.btnCancel->click();
    ASSERT_EQ(preview.applied.size(), 3u);
    EXPECT_EQ(preview.applied[2], (std::pair<Rect, bool>{Rect(10, 0, 0, 0), true}));
}

TEST(SourceCrop, OkRightAfterAChangeStillShowsTheChangeOnTheWall) {
    Preview preview;
    {
        VXSubWinForm form({QStringLiteral("裁剪1"), 0, 0, 0, 0}, preview.target(Rect(), false));
        form.show();
        form.seLeft->setValue(64);
        form.btnOK->click();  // before the pause ends
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.crop().left, 64);
    }
    ASSERT_EQ(preview.applied.size(), 1u);
    EXPECT_EQ(preview.applied[0], (std::pair<Rect, bool>{Rect(64, 0, 0, 0), true}));
}

TEST(InputChoice, ListsNumberIdAndNameWithTheFirstSelected) {
    EXPECT_EQ(channelIdText(3, 0), QStringLiteral("3"));
    EXPECT_EQ(channelIdText(3, 2), QStringLiteral("3.2"));
    VXSelectInputChlForm form(QStringLiteral("DECODER"),
                              {{QStringLiteral("大厅"), 9, 0}, {QStringLiteral("门口"), 10, 3}});
    EXPECT_TRUE(form.lblPrompt->text().contains(QStringLiteral("所有的控制器 DECODER 输入端口")));
    ASSERT_EQ(form.lvPorts->topLevelItemCount(), 2);
    const QTreeWidgetItem* second = form.lvPorts->topLevelItem(1);
    EXPECT_EQ((QStringList{second->text(0), second->text(1), second->text(2)}),
              (QStringList{"2", "10.3", "门口"}));
    EXPECT_EQ(form.selectedIndex(), 0);
    form.lvPorts->setCurrentItem(form.lvPorts->topLevelItem(1));
    EXPECT_EQ(form.selectedIndex(), 1);
}

TEST(PowerCountdown, CountsDownAndClosesOnTheTickAfterOne) {
    QMainWindow main;
    main.show();
    QPointer<VXScrOpenDelayForm> form = showScrOpenDelay(true, 3, &main);
    ASSERT_TRUE(form);
    form->tmrTick->stop();  // the test ticks
    EXPECT_FALSE(main.isEnabled());
    QStringList texts{form->lblInfo->text()};
    form->tick();
    texts << form->lblInfo->text();
    form->tick();
    texts << form->lblInfo->text();
    EXPECT_EQ(texts, (QStringList{"开机倒计时 3 秒", "开机倒计时 2 秒", "开机倒计时 1 秒"}));
    EXPECT_TRUE(form->isVisible());
    form->tick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(test::eventually([&] { return form.isNull(); }));  // freed when closed
}

TEST(PowerCountdown, ClosedEarlyItEnablesTheMainWindow) {
    QMainWindow main;
    main.show();
    QPointer<VXScrOpenDelayForm> form = showScrOpenDelay(false, 30, &main);
    EXPECT_EQ(form->lblInfo->text(), QStringLiteral("关机倒计时 30 秒"));
    EXPECT_FALSE(main.isEnabled());
    form->close();
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(test::eventually([&] { return form.isNull(); }));
}

}  // namespace
}  // namespace vx
