// Vendor protocols that switch and recall and save the matrix's own scenes with text
// commands (two members of the ZHAOKE family use byte frames).

#include "drivers/matrix/rule_matrix.h"

namespace vx::matrix {

namespace {

using R = const MatrixRoute&;

// Turns scenes on as well, because supportsScene reads that flag and not the presence of the
// rules. An empty sw is allowed if the caller then sets multiSwitch, as the DET row does.
MatrixRules textWithScenes(SwitchRule sw, SceneRule call, SceneRule save) {
    MatrixRules r;
    r.switchCmd = std::move(sw);
    r.scenes = true;
    r.callScene = std::move(call);
    r.saveScene = std::move(save);
    return r;
}

// A scene command "<prefix><scene><suffix>" without address.
SceneRule sceneText(const char* prefix, const char* suffix) {
    // Captures the pointers, not the text, so both arguments must outlive the rule; string
    // literals do. Address and kind are ignored: "Recall" and "." with scene 5 give "Recall5.".
    return [prefix, suffix](quint8, quint8 scene, quint8) -> MatrixCmd {
        return QByteArray(prefix) + dec(scene) + suffix;
    };
}

MatrixRules creatorRules() {
    // Takes plain input and output numbers instead of a route, so that switching and output-off
    // can share one builder.
    const auto sw = [](quint8, quint8 k, int input, int output) -> MatrixCmd {
        // Input 3 to output 12 gives "3V12." for a kind that is neither audio nor audio-video.
        return dec(input) + byAudioAvOther(k, 'A', 'B', 'V') + dec(output) + '.';
    };
    MatrixRules r = textWithScenes(
        [sw](quint8 a, quint8 k, R route) { return sw(a, k, route.input, route.output); },
        sceneText("Recall", "."), sceneText("Save", "."));
    // Turning an output off is a switch from input 0, with the letter of the kind kept: output 12
    // gives "0V12.".
    r.outputOff = [sw](quint8 a, quint8 k, int output) { return sw(a, k, 0, output); };
    r.mute = [](quint8, quint8 port, bool mute) -> MatrixCmd {
        return dec(port) + (mute ? "VolumeMuteOn." : "VolumeMuteOff.");
    };
    r.volume = [](quint8, quint8 port, int level) -> MatrixCmd {
        // Refused before the division, so that an out-of-range level yields an error and not a
        // command.
        if (level < 0 || level > 255)
            return MatrixCmd::refused(matrixValueOutOfRange("volume", level, 0, 255));
        // Integer division brings 0 to 255 down to 0 to 63: level 255 is sent as 63, and levels 0
        // to 3 all become 0. Port 2 at level 100 gives "2Volume25.".
        return dec(port) + "Volume" + dec(level / 4) + '.';
    };
    return r;
}

// The scene number fills two fields of the frame. For address 1 and scene 5 with code 0x21 the
// fields are FF 01 21 05 05 AA.
MatrixCmd zhaokeScene(quint8 addr, int code, quint8 scene) {
    return Frame{0xFF, addr, code, scene, scene, 0xAA}.plain();
}

// Shared by the DET switch and scene commands so that both mark a kind with the same character.
char detChar(quint8 k) {
    return byAudioAvOther(k, '$', '!', '&');
}

}  // namespace

// Helpers such as antece and detScene return rules that outlive this function, so they capture by
// value; the words they capture are pointers to string literals.
std::vector<MatrixClass> sceneTextMatrixClasses() {
    std::vector<MatrixClass> rows;
    const auto add = [&rows](MatrixClass c) {
        rows.push_back(c);
        return c;
    };

    // The two alias rows below reuse this row's factory, so an edit to creatorRules reaches all
    // three protocols.
    const MatrixClass creator = add(ruleRow("TCREATOR_Matrix", QStringLiteral("CREATOR"),
                                            QStringLiteral("广州天誉创高"), creatorRules()));
    add(aliasRow("TVTRON_Matrix", QStringLiteral("VTRON"), QStringLiteral("广东威创视讯"),
                 creator));
    add(aliasRow("TLANBE_Matrix", QStringLiteral("LANBE"), QStringLiteral("北京蓝宝天禾科技"),
                 creator));

    // Both ZHAOKE rows use these rules, so the row that switches with text still sends byte frames
    // for scenes. Recall and save differ only in the code, 0x21 against 0x11.
    const SceneRule zCall = [](quint8 a, quint8 s, quint8) { return zhaokeScene(a, 0x21, s); };
    const SceneRule zSave = [](quint8 a, quint8 s, quint8) { return zhaokeScene(a, 0x11, s); };
    add(ruleRow("TZHAOKE_Matrix", QStringLiteral("ZHAOKE"),
                QStringLiteral("北京兆科恒业电子 ASCII 协议"),
                textWithScenes(
                    [](quint8, quint8, R r) -> MatrixCmd {
                        // The text is the same for each address and kind: input 3 to output 12
                        // gives "3V12".
                        return fmt("%dV%d", {dec(r.input), dec(r.output)});
                    },
                    zCall, zSave)));
    add(ruleRow("TZHAOKE2_Matrix", QStringLiteral("ZHAOKE2"),
                QStringLiteral("北京兆科恒业电子 HEX 协议"),
                textWithScenes(
                    [](quint8 addr, quint8 k, R r) {
                        // Only the three kinds named here have a code of their own; audio-video
                        // and the rest use 0x03.
                        const int code = k == kind::kVga     ? 0x31
                                         : k == kind::kVideo ? 0x32
                                         : k == kind::kAudio ? 0x33
                                                             : 0x03;
                        return ffSwitchFrame(addr, code, r);
                    },
                    zCall, zSave)));

    const auto antece = [](const char* video, const char* other) {
        // Picks between two prefixes when the command is built, because the kind is known only
        // then.
        return [video, other](quint8, quint8 scene, quint8 k) -> MatrixCmd {
            // The 255 is part of the fixed prefix and the address is not used: recalling video
            // scene 5 gives "!255&RL5" plus CR LF.
            return QByteArray(k == kind::kVideo ? video : other) + dec(scene) + "\r\n";
        };
    };
    add(ruleRow("TANTECE_Matrix", QStringLiteral("ANTECE"), QStringLiteral("北京安科特科技"),
                textWithScenes(
                    [](quint8 addr, quint8, R r) -> MatrixCmd {
                        // Unlike the scene commands, the switch carries the real address: address
                        // 1, input 3 to output 12 gives "!1:L3*12" plus CR LF.
                        return fmt("!%d:L%d*%d\r\n", {dec(addr), dec(r.input), dec(r.output)});
                    },
                    antece("!255&RL", "!255&RG"), antece("!255&KL", "!255&KG"))));

    // Recall and save differ only in the last character: scene 5 is recalled with "5." and saved
    // with "5,".
    add(ruleRow("TEXTRON_Matrix", QStringLiteral("EXTRON"), QStringLiteral("爱思创电子"),
                textWithScenes(
                    [](quint8, quint8 k, R r) -> MatrixCmd {
                        // Plain video has a character of its own here, apart from the other kinds
                        // that carry no audio, so byAudioAvOther with its three choices would not
                        // do.
                        const char c = k == kind::kAudio     ? '$'
                                       : isAudioVideoKind(k) ? '!'
                                       : k == kind::kVideo   ? '%'
                                                             : '&';
                        return dec(r.input) + '*' + dec(r.output) + c;
                    },
                    sceneText("", "."), sceneText("", ","))));

    const auto itavScene = [](const char* word) {
        return [word](quint8 addr, quint8 scene, quint8) -> MatrixCmd {
            // Address 1 and scene 5 give "@01,Recall05!"; the kind plays no part.
            return '@' + pad2(addr) + ',' + word + pad2(scene) + '!';
        };
    };
    add(ruleRow("TITAV_Matrix", QStringLiteral("ITAV"), QStringLiteral("纬志国际/广州桓宇电子"),
                textWithScenes(
                    [](quint8 addr, quint8 k, R r) -> MatrixCmd {
                        // The kind letter doubles as the separator between input and output:
                        // "@01,03V12!".
                        return '@' + pad2(addr) + ',' + pad2(r.input) +
                               byAudioAvOther(k, 'A', 'B', 'V') + pad2(r.output) + '!';
                    },
                    itavScene("Recall"), itavScene("Save")),
                QStringLiteral("ITAV")));

    const auto detScene = [](const char* word) {
        return [word](quint8 addr, quint8 scene, quint8 k) -> MatrixCmd {
            // The scene is padded to three digits and the address is not: address 1, scene 5 gives
            // "@1:Recall005&#" when detChar returns '&'.
            return '@' + dec(addr) + ':' + word + pad3(scene) + detChar(k) + '#';
        };
    };
    // The switch rule is left empty on purpose of the fallback in getSwitchCmd: a single route is
    // built by the multi-switch below, as a list of one.
    MatrixRules det = textWithScenes({}, detScene("Recall"), detScene("Save"));
    det.maxSwitchesPerCmd = 32;
    det.multiSwitch = [](quint8 addr, quint8 k, std::span<const int> in, std::span<const int> out,
                         int first, int last) -> MatrixCmd {
        QByteArray c = '@' + dec(addr) + ':';
        // detChar ends each entry, so entries follow each other without a separator:
        // "@1:3>12&4>13&#". An empty range leaves "@1:#".
        for (int i = first; i <= last; ++i)
            c += dec(in[size_t(i)]) + '>' + dec(out[size_t(i)]) + detChar(k);
        return c + '#';
    };
    add(ruleRow("TDET_Matrix", QStringLiteral("DET"), QStringLiteral("广东德浩电子"),
                std::move(det), QStringLiteral("DET")));

    // The two rows differ only in the switch letter, fixed to 'C' for the AV model. Scenes are the
    // same for both: scene 5 is recalled with "05P" and saved with "05K".
    const auto qutronix = [](bool av) {
        return textWithScenes(
            [av](quint8, quint8 k, R r) -> MatrixCmd {
                // Output first: input 3 to output 12 gives "1203" and then the letter.
                return pad2(r.output) + pad2(r.input) +
                       (av ? 'C' : byAudioAvOther(k, 'A', 'C', 'V'));
            },
            [](quint8, quint8 s, quint8) -> MatrixCmd { return pad2(s) + 'P'; },
            [](quint8, quint8 s, quint8) -> MatrixCmd { return pad2(s) + 'K'; });
    };
    add(ruleRow("TQutronix_Matrix", QStringLiteral("拓创矩阵"), QStringLiteral("北京拓创智达"),
                qutronix(false), QStringLiteral("Qutronix")));
    add(ruleRow("TQutronixAV_Matrix", QStringLiteral("拓创矩阵AV"),
                QStringLiteral("北京拓创智达 AV 矩阵"), qutronix(true),
                QStringLiteral("QutronixAV")));

    add(ruleRow("TCuanbo_Matrix", QStringLiteral("Cuanbo"), QStringLiteral("深圳载德光电宽博矩阵"),
                textWithScenes(
                    [](quint8, quint8, R r) -> MatrixCmd {
                        // Input first and unpadded: input 3 to output 12 gives "3X12.".
                        return fmt("%dX%d.", {dec(r.input), dec(r.output)});
                    },
                    sceneText("Recall", "."), sceneText("Save", "."))));

    // Used by the switch and scene rules alike; each takes its own copy, since this local is gone
    // when they run.
    const auto avtronChar = [](quint8 k) { return byAudioAvOther(k, '$', '!', '%'); };
    const auto avtronScene = [avtronChar](char letter) {
        return [letter, avtronChar](quint8 addr, quint8 scene, quint8 k) -> MatrixCmd {
            // The address closes the command, after the kind character: recalling scene 5 at
            // address 1 gives "#005*r%1@" when that character is '%'.
            return '#' + pad3(scene) + '*' + letter + avtronChar(k) + dec(addr) + '@';
        };
    };
    add(ruleRow("TAvtron_Matrix", QStringLiteral("Avtron"), QStringLiteral("武汉艾维创"),
                textWithScenes(
                    [avtronChar](quint8 addr, quint8 k, R r) -> MatrixCmd {
                        // Same frame as the scene commands, with the output where they have the
                        // letter, and without padding: "#3*12%1@".
                        return '#' + dec(r.input) + '*' + dec(r.output) + avtronChar(k) +
                               dec(addr) + '@';
                    },
                    avtronScene('r'), avtronScene('s')),
                QStringLiteral("Avtron")));

    add(ruleRow("TAecctv_Matrix", QStringLiteral("Aecctv"),
                QStringLiteral("深圳市深艾尔科技有限公司"),
                textWithScenes(
                    [](quint8 addr, quint8 k, R r) -> MatrixCmd {
                        // The first 'V' is fixed; only the second letter follows the kind. Address
                        // 1, input 3 to output 12 gives "01V03V12" for a kind other than audio and
                        // audio-video.
                        return pad2(addr) + 'V' + pad2(r.input) + byAudioAvOther(k, 'A', 'M', 'V') +
                               pad2(r.output);
                    },
                    [](quint8 addr, quint8 s, quint8) -> MatrixCmd {
                        // The address is padded but the scene is not: address 1, scene 5 gives
                        // "01VRETU5". The save rule differs only in its word.
                        return pad2(addr) + "VRETU" + dec(s);
                    },
                    [](quint8 addr, quint8 s, quint8) -> MatrixCmd {
                        return pad2(addr) + "VSAVE" + dec(s);
                    }),
                QStringLiteral("Aecctv")));

    add(ruleRow("TPowerAudio_Matrix", QStringLiteral("PowerAudio"), QStringLiteral("影佳数码"),
                textWithScenes(
                    [](quint8, quint8 k, R r) -> MatrixCmd {
                        // No address is sent and the kind character ends the text, as in "3*12%".
                        return dec(r.input) + '*' + dec(r.output) +
                               byAudioAvOther(k, '$', '!', '%');
                    },
                    sceneText("CALL", ""), sceneText("SAVE", ""))));

    add(ruleRow("TEXV_Matrix", QStringLiteral("EXV"), QStringLiteral("深圳展视科技"),
                textWithScenes(
                    [](quint8 addr, quint8 k, R r) -> MatrixCmd {
                        // 'A' is the fallback for every kind not named here, not for audio alone,
                        // so a new picture kind has to be added to the 'V' list.
                        const char c = isAudioVideoKind(k) ? 'B'
                                       : (k == kind::kVga || k == kind::kVideo || k == kind::kDvi)
                                           ? 'V'
                                           : 'A';
                        // The address follows the route: address 1, input 3 to output 12 gives
                        // "<3,12,1,D,V>". The scene commands have no address: "<5,R>" recalls
                        // scene 5 and "<5,S>" saves it.
                        return '<' + dec(r.input) + ',' + dec(r.output) + ',' + dec(addr) + ",D," +
                               c + '>';
                    },
                    sceneText("<", ",R>"), sceneText("<", ",S>"))));

    add(ruleRow("TCuanBoMVM_Matrix", QStringLiteral("宽博MVM矩阵"),
                QStringLiteral("宽博MVM系列矩阵"),
                textWithScenes(
                    [](quint8, quint8, R r) -> MatrixCmd {
                        // Input 3 to output 12 gives ">C3to12"; a carriage return ends this
                        // command and the scene commands alike.
                        return fmt(">C%dto%d\r", {dec(r.input), dec(r.output)});
                    },
                    sceneText(">R", "\r"), sceneText(">S", "\r"))));
    return rows;
}

}  // namespace vx::matrix
