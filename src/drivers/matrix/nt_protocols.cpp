// The two-letter-prefix text family: prefix, two-digit address, operation, two-digit
// numbers and the terminator "NT".

#include "drivers/matrix/rule_matrix.h"

namespace vx::matrix {

namespace {

using R = const MatrixRoute&;

// With prefix "PV", address 1, operation "SV", input 3 and output 12 this gives "PV01SV0312NT".
QByteArray ntSwitch(const char* prefix, quint8 addr, const char* op, R r) {
    return prefix + pad2(addr) + op + pad2(r.input) + pad2(r.output) + "NT";
}

SceneRule ntScene(const char* prefix, const char* op) {
    // The rule keeps the two pointers, not copies of the text, so prefix and operation must
    // outlive it; string literals do.
    return [prefix, op](quint8 addr, quint8 scene, quint8) -> MatrixCmd {
        // "00" fills the place of the second number, so a scene command has the layout of a switch
        // command: "PL", address 1, "RF" and scene 5 give "PL01RF0500NT".
        return prefix + pad2(addr) + op + pad2(scene) + "00" + "NT";
    };
}

// The SZHAISUN rows: the operation by kind, scenes always under "PL".
MatrixRules szhaisun(const char* prefix) {
    MatrixRules r;
    r.switchCmd = [prefix](quint8 addr, quint8 k, R route) -> MatrixCmd {
        return ntSwitch(prefix, addr, byAudioAvOther(k, "SA", "SW", "SV"), route);
    };
    r.scenes = true;
    // The prefix of the row is not used for scenes, so all rows made here send the same scene
    // commands for the same address and scene.
    r.callScene = ntScene("PL", "RF");
    r.saveScene = ntScene("PL", "SF");
    return r;
}

// The CECV rows: the kind is not used, scenes under the row's prefix.
MatrixRules cecv(const char* prefix) {
    MatrixRules r;
    r.switchCmd = [prefix](quint8 addr, quint8, R route) -> MatrixCmd {
        return ntSwitch(prefix, addr, "SW", route);
    };
    r.scenes = true;
    // Here the row's own prefix goes in: with "PD", address 1 and scene 5, a call is
    // "PD01RF0500NT" and a save "PD01SF0500NT".
    r.callScene = ntScene(prefix, "RF");
    r.saveScene = ntScene(prefix, "SF");
    return r;
}

// The RT rows: the SZHAISUN switch (audio with video tested first), no scenes.
MatrixRules rt(const char* prefix) {
    MatrixRules r;
    r.switchCmd = [prefix](quint8 addr, quint8 k, R route) -> MatrixCmd {
        // Kinds that are neither audio with video nor audio alone fall through to "SV".
        const char* op = isAudioVideoKind(k) ? "SW" : k == kind::kAudio ? "SA" : "SV";
        return ntSwitch(prefix, addr, op, route);
    };
    return r;
}

// Switches as the cecv rows do, with "SW" for every kind, but sets no scene rules.
MatrixRules changRui(const char* prefix) {
    MatrixRules r;
    r.switchCmd = [prefix](quint8 addr, quint8, R route) -> MatrixCmd {
        return ntSwitch(prefix, addr, "SW", route);
    };
    return r;
}

}  // namespace

// Several rows share a prefix, such as "PV" in szhaisun and rt, and can produce identical switch
// commands; findByCmd then lists each of them. The order here is not the one shown, as the
// registry sorts by display name.
std::vector<MatrixClass> ntMatrixClasses() {
    return {
        ruleRow("TSZHAISUN_RGB_Matrix", QStringLiteral("智博创达RGB"),
                QStringLiteral("深圳智博创达 RGB 矩阵"), szhaisun("PR")),
        ruleRow("TSZHAISUN_VGA_Matrix", QStringLiteral("智博创达VGA"),
                QStringLiteral("深圳智博创达 VGA 矩阵"), szhaisun("PV")),
        ruleRow("TSZHAISUN_AV_Matrix", QStringLiteral("智博创达AV"),
                QStringLiteral("深圳智博创达 AV 矩阵"), szhaisun("PA")),
        ruleRow("TCECV_DVI_Matrix", QStringLiteral("中电讯视DVI"),
                QStringLiteral("深圳中电讯视 DVI 矩阵"), cecv("PD")),
        ruleRow("TCECV_HDMI_Matrix", QStringLiteral("中电讯视HDMI"),
                QStringLiteral("深圳中电讯视 HDMI 矩阵"), cecv("PH")),
        ruleRow("TCECV_SDI_Matrix", QStringLiteral("中电讯视SDI"),
                QStringLiteral("深圳中电讯视 SDI 矩阵"), cecv("PS")),
        ruleRow("TRT_RGB_Matrix", QStringLiteral("RT_RGB"), QStringLiteral("日彤"), rt("PR")),
        ruleRow("TRT_VGA_Matrix", QStringLiteral("RT_VGA"), QStringLiteral("日彤"), rt("PV")),
        ruleRow("TRT_AV_Matrix", QStringLiteral("RT_AV"), QStringLiteral("日彤"), rt("PA")),
        ruleRow("TChangRui_AV_Matrix", QStringLiteral("ChangRui_AV"),
                QStringLiteral("深圳畅锐 AV 矩阵"), changRui("PA")),
        ruleRow("TChangRui_VGA_Matrix", QStringLiteral("ChangRui_VGA"),
                QStringLiteral("深圳畅锐 VGA 矩阵"), changRui("PV")),
    };
}

}  // namespace vx::matrix
