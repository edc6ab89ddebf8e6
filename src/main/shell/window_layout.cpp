#include "main/shell/window_layout.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "main/shell/nav_group_model.h"

namespace vx {
namespace {

const QString kOption = QStringLiteral("Option");
const QString kBarGroup = QStringLiteral("BarGroup");
const QString kSysScene = QStringLiteral("SysScene");

QString indexed(const char* key, int g) {
    return QString::fromLatin1(key) + QString::number(g);
}

}  // namespace

void loadWindowLayout(const EncryptIniFile& c, const LayoutEdition& edition, WindowLayout& layout,
                      MainOptions& o, NavGroupModel& groups) {
    o.previewSingleMode =
        c.readBool(kOption, QStringLiteral("PreviewSingleMode"), o.previewSingleMode);
    layout.navBarWidth = c.readInteger(kBarGroup, QStringLiteral("Width"), layout.navBarWidth);
    layout.alarmHeight = c.readInteger(kOption, QStringLiteral("Alarm.Height"), layout.alarmHeight);

    if (!edition.outlookStyle) {
        for (int i = 0; i < groups.count(); ++i)
            groups.loadGroupLayout(groups.at(i), c);
    }
    groups.applyOrder(c.readString(kBarGroup, QStringLiteral("Order")));

    layout.maximized = c.readBool(kOption, QStringLiteral("Maximized"), false);
    for (int g = 0; g < 4; ++g) {
        layout.wndLocked[size_t(g)] =
            c.readBool(kOption, indexed("WndLocked", g), layout.wndLocked[size_t(g)]);
        layout.alpha[size_t(g)] =
            c.readInteger(kOption, indexed("Alpha", g), layout.alpha[size_t(g)]);
    }
    if (!edition.office2003Style)
        layout.showTabGroups = c.readBool(kOption, QStringLiteral("ShowTabGroups"), true);
    if (edition.supportLocPlay)
        o.mainWorkMode = c.readInteger(kOption, QStringLiteral("MainWorkMode"), o.mainWorkMode);

    o.previewInInput = c.readBool(kOption, QStringLiteral("PreviewInInput"), o.previewInInput);
    o.previewInScreen = c.readBool(kOption, QStringLiteral("PreviewInScreen"), o.previewInScreen);
    o.previewHintSize =
        c.readInteger(kOption, QStringLiteral("PreviewHintSize"), o.previewHintSize);
    o.previewHintAlpha =
        c.readInteger(kOption, QStringLiteral("PreviewHintAlpha"), o.previewHintAlpha);
    o.imageBandwidth = c.readString(kOption, QStringLiteral("ImageBandwidth"), o.imageBandwidth);
    o.touchMode = c.readBool(kOption, QStringLiteral("TouchMode"), o.touchMode);
    o.maxPreviewFPS =
        quint8(c.readInteger(kOption, QStringLiteral("MaxPreviewFPS"), o.maxPreviewFPS));
    // Read back as it was saved.
    o.decoderPreConnectEnable =
        c.readBool(kOption, QStringLiteral("DecoderPreConnectEnable"), o.decoderPreConnectEnable);
    o.synchronizeAddress =
        c.readString(kOption, QStringLiteral("SynchronizeAddress"), o.synchronizeAddress);
}

void saveWindowLayout(EncryptIniFile& c, EncryptIniFile* deviceData, const LayoutEdition& edition,
                      const WindowLayout& layout, const MainOptions& o, const NavGroupModel& groups,
                      const PlanLayout& plans) {
    c.writeBool(kOption, QStringLiteral("PreviewSingleMode"), o.previewSingleMode);
    c.writeInteger(kBarGroup, QStringLiteral("Width"), layout.navBarWidth);
    c.writeInteger(kOption, QStringLiteral("Alarm.Height"), layout.alarmHeight);
    if (!edition.outlookStyle)
        groups.saveGroupLayout(c);
    c.writeString(kBarGroup, QStringLiteral("Order"), groups.orderText());
    if (deviceData) {
        deviceData->writeBool(kSysScene, QStringLiteral("ProjectCycle"), plans.projectCycle);
        if (plans.hasPlans)
            deviceData->writeString(kSysScene, QStringLiteral("CurrProject"), plans.currentProject);
    }
    c.writeBool(kOption, QStringLiteral("Maximized"), layout.maximized);
    for (int g = 0; g < 4; ++g) {
        c.writeBool(kOption, indexed("WndLocked", g), layout.wndLocked[size_t(g)]);
        c.writeInteger(kOption, indexed("Alpha", g), layout.alpha[size_t(g)]);
    }
    if (!edition.office2003Style)
        c.writeBool(kOption, QStringLiteral("ShowTabGroups"), layout.showTabGroups);
    c.writeInteger(kOption, QStringLiteral("MainWorkMode"), o.mainWorkMode);
    c.writeBool(kOption, QStringLiteral("PreviewInInput"), o.previewInInput);
    c.writeBool(kOption, QStringLiteral("PreviewInScreen"), o.previewInScreen);
    c.writeInteger(kOption, QStringLiteral("PreviewHintSize"), o.previewHintSize);
    c.writeInteger(kOption, QStringLiteral("PreviewHintAlpha"), o.previewHintAlpha);
    c.writeString(kOption, QStringLiteral("ImageBandwidth"), o.imageBandwidth);
    c.writeBool(kOption, QStringLiteral("TouchMode"), o.touchMode);
    c.writeBool(kOption, QStringLiteral("DecoderPreConnectEnable"), o.decoderPreConnectEnable);
    c.writeInteger(kOption, QStringLiteral("MaxPreviewFPS"), o.maxPreviewFPS);
    c.writeString(kOption, QStringLiteral("SynchronizeAddress"), o.synchronizeAddress);
}

}  // namespace vx
