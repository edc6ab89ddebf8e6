// Vendor protocols whose commands are binary frames and which recall (and mostly save) the
// matrix's scenes; TRICOLOR HEX and PANGU 7-byte carry many switches in one frame.

#include "drivers/matrix/rule_matrix.h"

namespace vx::matrix {

namespace {

using R = const MatrixRoute&;
using Ints = std::span<const int>;

// Bundles up to three callables into one rule set. Recall and save share the single scenes flag,
// so a row given an empty save rule still has scenes set to true; that flag alone does not show
// that saving exists. An empty switch rule means that the caller sets multiSwitch afterwards.
MatrixRules withScenes(SwitchRule sw, SceneRule call, SceneRule save) {
    MatrixRules r;
    r.switchCmd = std::move(sw);
    r.scenes = true;
    r.callScene = std::move(call);
    r.saveScene = std::move(save);
    return r;
}

// --- LANMAR ----------------------------------------------------------------------------------

MatrixRules lanmar(bool avModel) {
    return withScenes(
        [avModel](quint8 addr, quint8 k, R r) {
            // An AV model sends 3 whatever the signal kind. Otherwise 3 is for combined audio and
            // video, 4 for audio alone and 5 for the remaining kinds.
            const int mode = (avModel || isAudioVideoKind(k)) ? 3 : k == kind::kAudio ? 4 : 5;
            return ffSwitchFrame(addr, mode, r);
        },
        [](quint8 addr, quint8 scene, quint8) {
            // Recall and save share command 06 and differ in the byte after it, 01 here and 02 for
            // saving. The scene number goes out as given, without a shift to zero.
            return Frame{0xFF, addr, 0x06, 0x01, scene, 0xAA}.plain();
        },
        [](quint8 addr, quint8 scene, quint8) {
            return Frame{0xFF, addr, 0x06, 0x02, scene, 0xAA}.plain();
        });
}

// --- TRICOLOR HEX ----------------------------------------------------------------------------

struct HexModel {
    // Forces the four-byte pair layout even when the numbers would fit the short one.
    bool wideAlways = false;
    // Selects A3 and A4 instead of A0 and A1 for plain VGA and plain video; the other kinds are
    // not affected.
    bool avModel = false;
    int fixedCode = -1;  // RGB and Orvask rows answer one code whatever the kind
};

// Picks the kind byte of a switch frame, which also depends on the pair layout. VGA on a plain
// model is A0 in the narrow layout and A0 - 50 = 50 (hex) in the wide one; on an AV model it is A3
// or 53. The three audio kinds send their own value as the code, so the numeric values of those
// constants matter here. Kinds without a branch fall back to AF.
int tricolorKindCode(const HexModel& m, quint8 k, bool wide) {
    // A fixed code returns before the wide shift, so it is the same byte in both layouts.
    if (m.fixedCode >= 0)
        return m.fixedCode;
    int code = 0xAF;
    if (k == kind::kVga)
        code = m.avModel ? 0xA3 : 0xA0;
    else if (k == kind::kVideo)
        code = m.avModel ? 0xA4 : 0xA1;
    else if (k == kind::kAudio || k == kind::kVgaAudio || k == kind::kVideoAudio)
        code = k;
    return wide ? code - 0x50 : code;
}

// The multi-switch frame of the 96 families: 96, address, 01, length, kind code, pairs, sum
// (a sum of 96 sent as 6A when `substitute`).
MatrixCmd sum96Frame(int head, quint8 addr, int kindCode, Ints in, Ints out, int first, int last,
                     bool wide, bool substitute) {
    // The range is inclusive at both ends, so first 0 and last 2 make three switches; a last below
    // first counts as none instead of going negative.
    const int n = last >= first ? last - first + 1 : 0;
    // The length covers the kind code, the pairs and the sum, hence the + 2. Three switches give 8
    // in the narrow layout and 14 in the wide one. It must fit one byte: 64 narrow pairs and 32
    // wide pairs both come to 130.
    const int length = (wide ? 4 : 2) * n + 2;
    Frame f{head, addr, 0x01};
    f.checked(length, 0, 255, length, "switch count");
    f.k(kindCode);
    for (int i = first; i <= last; ++i) {
        const int o = out[size_t(i)];
        const int x = in[size_t(i)];
        if (wide) {
            // Wide numbers are split in base 64 after the shift from 1-based to 0-based. Output
            // 130 becomes 129, sent as 2 and 1. The upper bound of 16384 gives 255 and 63, the
            // largest first byte that fits. Output goes before input in both layouts.
            f.checked(o, 1, 64 * 256, (o - 1) / 64, "output").k((o - 1) % 64);
            f.checked(x, 1, 64 * 256, (x - 1) / 64, "input").k((x - 1) % 64);
        } else {
            f.zeroBased(o, "output").zeroBased(x, "input");
        }
    }
    return substitute ? f.withSum(0, 0x96, 0x6A) : f.withSum(0);
}

// Makes a scene rule for a given head byte and command code. The captures are by value because the
// returned rule outlives this call. The substitute flag has the same meaning as in sum96Frame and
// must match what the family's switch frames use.
SceneRule headScene(int head, int code, bool substitute) {
    return [=](quint8 addr, quint8 scene, quint8) {
        const Frame f{head, addr, code, 0x03, 0x00, scene};
        return substitute ? f.withSum(0, 0x96, 0x6A) : f.withSum(0);
    };
}

// The switch rule stays empty and multiSwitch carries the switching, with limit as the number of
// routes for one command.
MatrixRules tricolorHex(HexModel m, int limit) {
    MatrixRules r = withScenes({}, headScene(0x96, 0x15, true), headScene(0x96, 0x11, true));
    r.maxSwitchesPerCmd = limit;
    r.multiSwitch = [m](quint8 addr, quint8 k, Ints in, Ints out, int first,
                        int last) -> MatrixCmd {
        // One frame has a single pair layout, so the whole range is scanned before anything is
        // built. A single input from 66 up or output from 130 up turns all the pairs wide, and the
        // kind code changes with them. Both decisions must use the same flag, or the code would
        // announce the other layout.
        bool wide = m.wideAlways;
        for (int i = first; i <= last; ++i)
            wide = wide || in[size_t(i)] > 65 || out[size_t(i)] > 129;
        return sum96Frame(0x96, addr, tricolorKindCode(m, k, wide), in, out, first, last, wide,
                          true);
    };
    return r;
}

// --- PANGU 7-byte ----------------------------------------------------------------------------

MatrixRules pangu7(int fixedCode, int limit) {
    // Uses the frame builders of the 96 families with head BA, no replacement of a sum of 96, and
    // the narrow layout whatever the numbers.
    MatrixRules r = withScenes({}, headScene(0xBA, 0x15, false), headScene(0xBA, 0x11, false));
    r.maxSwitchesPerCmd = limit;
    r.replyTimeoutMs = 200;
    r.multiSwitch = [fixedCode](quint8 addr, quint8 k, Ints in, Ints out, int first,
                                int last) -> MatrixCmd {
        // Without a fixed code, kinds from A0 to A5 are sent as they are and the others become AF.
        // A fixed code of 0 or more overrides both cases.
        const int code = fixedCode >= 0 ? fixedCode : (k >= 0xA0 && k <= 0xA5 ? k : 0xAF);
        return sum96Frame(0xBA, addr, code, in, out, first, last, false, false);
    };
    return r;
}

// --- ANKUI -----------------------------------------------------------------------------------

// F4, b1, b2, p1, p2, p3, check, p4: the check stands before the last byte and covers it.
MatrixCmd ankuiFrame(Frame f, int p4) {
    // f holds F4 b1 b2 p1 p2 p3.
    if (!f.ok())
        return f.plain();
    // The last byte enters the check although it is sent after it, so p4 has to be known before
    // the check is appended. A sum of 2E with p4 01 gives 2F, and 2F xor 4D is 62. A frame that
    // already refused a number has returned above without a check.
    const int check = ((sum8(f.bytes(), 1) + p4) & 0xFF) ^ 0x4D;
    return f.k(check).k(p4).plain();
}

// --- Silmicro --------------------------------------------------------------------------------

MatrixCmd silmicroFrame(quint8 addr, int command, const Frame& data) {
    // The address travels as one character. Its result is tested before bytes[0] is read, because
    // a failed conversion need not hold a byte.
    const MatrixCmd letter = addressLetter(addr, '*');
    if (!letter.ok())
        return letter;
    if (!data.ok())
        return data.plain();
    // The length counts the data bytes alone, not the command or the closing FF, and goes high
    // byte first. Three switches of three bytes each give 00 09.
    const int n = data.size();
    Frame f{0x23, quint8(letter.bytes[0]), n >> 8, n, command};
    // The cast keeps bytes from 80 up positive; a signed char would otherwise widen to a negative
    // number.
    for (char b : data.bytes())
        f.k(quint8(b));
    return f.k(0xFF).plain();
}

}  // namespace

std::vector<MatrixClass> binarySceneMatrixClasses() {
    std::vector<MatrixClass> rows;
    // Returns a copy, not a reference into rows, because later push_back calls may move the
    // vector's storage. The LANMAR rows kept this way serve as the base of the alias rows.
    const auto add = [&rows](MatrixClass c) {
        rows.push_back(c);
        return c;
    };

    const MatrixClass lan =
        add(ruleRow("TLANMAR_Matrix", QStringLiteral("LANMAR"), QString(), lanmar(false)));
    const MatrixClass lanAv =
        add(ruleRow("TLANMAR_AV_Matrix", QStringLiteral("LANMAR-AV"), QString(), lanmar(true)));
    add(aliasRow("TCORICH_Matrix", QStringLiteral("CORICH"), QStringLiteral("深圳科瑞兹科技"),
                 lan));
    add(aliasRow("TCORICHA_Matrix", QStringLiteral("CORICH-A"),
                 QStringLiteral("深圳科瑞兹科技 AV 矩阵"), lanAv));

    // Address and signal kind play no part, and output stands before input. The empty third rule
    // makes this a row that recalls scenes but has no save rule.
    add(ruleRow("TTDWEIY_Matrix", QStringLiteral("天地伟业"),
                QStringLiteral("天津天地伟业数码科技"),
                withScenes(
                    [](quint8, quint8, R r) {
                        return Frame{0xFA, 0xFA, 0x0C, 0x81, 0xC0}
                            .wordHighLow(r.output, "output")
                            .wordHighLow(r.input, "input")
                            .k({0x01, 0xFD, 0xFD})
                            .plain();
                    },
                    [](quint8, quint8 scene, quint8) {
                        return Frame{0xFA, 0xFA, 0x0E, 0x89, 0xC0, 0x00, scene,
                                     0x00, 0x01, 0x00, 0x01, 0x01, 0xFD, 0xFD}
                            .plain();
                    },
                    {})));

    add(ruleRow("TMAINVAN_Matrix", QStringLiteral("智敏矩阵"), QStringLiteral("深圳市智敏科技"),
                withScenes(
                    [](quint8, quint8, R r) {
                        // The input takes 12 bits in two places: the low eight right after the
                        // head, the high four in the upper half of the last byte before the sum.
                        // Input 300 is 12C in hex, so it is sent as 2C and 10. The limit of 4095
                        // keeps that last byte within F0.
                        return Frame{0xF4}
                            .checked(r.input, 0, 4095, r.input & 0xFF, "input")
                            .k(0x21)
                            .byte(r.output, "output")
                            .k(0x00)
                            .k((r.input >> 8) * 16)
                            .withSum(1);
                    },
                    [](quint8, quint8 scene, quint8) {
                        return Frame{0xF4, 0x00, 0x29, 0x00, scene, 0x00}.withSum(1);
                    },
                    {})));

    add(ruleRow("TMAINVAN2_Matrix", QStringLiteral("智敏矩阵_SISO"),
                QStringLiteral("深圳市智敏科技 SISO 系列矩阵"),
                withScenes(
                    [](quint8, quint8, R r) {
                        return Frame{0xF2}
                            .wordHighLow(r.input, "input")
                            .k(0x22)
                            .byte(r.output, "output")
                            .k({0x00, 0x00})
                            .withXor(1);
                    },
                    [](quint8, quint8 scene, quint8) {
                        // The scene takes the place that the input number has in the switch frame,
                        // with 28 where that frame has 22.
                        return Frame{0xF2, 0x00, scene, 0x28, 0x00, 0x00, 0x00}.withXor(1);
                    },
                    {})));

    add(ruleRow("TANKUI_Matrix", QStringLiteral("安葵矩阵"), QStringLiteral("上海安葵电子"),
                withScenes(
                    [](quint8, quint8, R r) {
                        // The input is split as in the row for TMAINVAN_Matrix, but its high four
                        // bits are handed to ankuiFrame separately since they follow the check
                        // byte. Input 300 puts 2C in the frame and passes 10 as p4.
                        Frame f{0xF4};
                        f.checked(r.input, 0, 4095, r.input & 0xFF, "input")
                            .k(0x21)
                            .byte(r.output, "output")
                            .k({0x00, 0x00});
                        return ankuiFrame(f, ((r.input >> 8) * 16) & 0xFF);
                    },
                    [](quint8, quint8 scene, quint8) {
                        return ankuiFrame(Frame{0xF4, 0x00, 0x29, 0x00, scene, 0x00}, 0x01);
                    },
                    {})));

    add(ruleRow("TTRICOLORHEX_Matrix", QStringLiteral("TRICOLOR HEX"),
                QStringLiteral("北京淳中视讯 HEX 矩阵协议"), tricolorHex({}, 64)));
    // The model values are positional: wideAlways, avModel, fixedCode. Reordering the two flags in
    // HexModel would still compile and silently swap their meaning.
    add(ruleRow("TTRICOLORHEXAV_Matrix", QStringLiteral("TRICOLOR HEX AV"),
                QStringLiteral("北京淳中视讯 HEX AV 矩阵协议"),
                tricolorHex({false, true, -1}, 64)));
    add(ruleRow("TTRICOLORHEXRGB_Matrix", QStringLiteral("TRICOLOR HEX RGB"),
                QStringLiteral("北京淳中视讯 HEX RGB 矩阵协议"),
                tricolorHex({false, false, 0xA5}, 64)));
    // The wide layout needs four bytes for a switch, so the limit is half that of the other large
    // rows.
    add(ruleRow("TTRICOLORHEX2_Matrix", QStringLiteral("TRICOLOR BIG"),
                QStringLiteral("北京淳中视讯 HEX 大规模矩阵协议"),
                tricolorHex({true, false, -1}, 32)));
    add(ruleRow("TORVASK_A_Matrix", QStringLiteral("Orvask(AN)"),
                QStringLiteral("安科特为 Orvask 定制的协议"),
                tricolorHex({false, false, 0xAF}, 4)));

    add(ruleRow("TPANGU2_Matrix", QStringLiteral("盘古矩阵(7Bytes)"),
                QStringLiteral("北京盘古 7字节长指令协议"), pangu7(-1, 16)));
    // A6 lies outside the range of kinds that pangu7 passes through, so it reaches the frame
    // through the fixed code alone.
    add(ruleRow("TPANGU3_Matrix", QStringLiteral("盘古混合矩阵"),
                QStringLiteral("北京盘古 7字节长混合矩阵指令协议"), pangu7(0xA6, 16)));
    add(ruleRow("TTCNP_Matrix", QStringLiteral("TCNP"), QStringLiteral("北京同创新力"),
                pangu7(-1, 1), QStringLiteral("TCNP")));

    add(ruleRow("THSFHVGA_Matrix", QStringLiteral("宏创飞华"),
                QStringLiteral("宏创飞华视频VGA矩阵协议"),
                withScenes(
                    [](quint8 addr, quint8, R r) {
                        // Matches a one-pair narrow frame of sum96Frame, whose length would be 2 *
                        // 1 + 2 = 4. The kind code is fixed at A1, and a sum of 96 is sent
                        // unchanged, as in this row's scene frames.
                        return Frame{0x96, addr, 0x01, 0x04, 0xA1}
                            .zeroBased(r.output, "output")
                            .zeroBased(r.input, "input")
                            .withSum(0);
                    },
                    headScene(0x96, 0x15, false), headScene(0x96, 0x11, false))));

    // Recall and save differ in the code byte alone, 05 and 04. It is captured by value because
    // the rule is used after this function has returned.
    const auto odinScene = [](int code) {
        return [code](quint8 addr, quint8 scene, quint8) {
            return Frame{0xFF, 0x06, addr, code, scene}.withNegatedSum(0);
        };
    };
    add(ruleRow("TODIN_Matrix", QStringLiteral("ODIN"), QStringLiteral("南京欧帝科技"),
                withScenes(
                    [](quint8 addr, quint8, R r) {
                        // Input goes before output here, the reverse of the 96 families.
                        return Frame{0xFF, 0x07, addr, 0x03}
                            .zeroBased(r.input, "input")
                            .zeroBased(r.output, "output")
                            .withNegatedSum(0);
                    },
                    odinScene(0x05), odinScene(0x04))));

    MatrixRules silmicro = withScenes(
        {},
        [](quint8 addr, quint8 scene, quint8) {
            // A scene number that the data frame refuses is not lost: silmicroFrame tests the data
            // first and returns that failure in place of a command.
            return silmicroFrame(addr, 0x07, Frame().zeroBased(scene, "scene"));
        },
        [](quint8 addr, quint8 scene, quint8) {
            return silmicroFrame(addr, 0x06, Frame().zeroBased(scene, "scene"));
        });
    silmicro.multiSwitch = [](quint8 addr, quint8 k, Ints in, Ints out, int first,
                              int last) -> MatrixCmd {
        Frame data;
        for (int i = first; i <= last; ++i) {
            // Three bytes for a switch: output, input and a kind letter, which is A for audio, F
            // for audio with video and V otherwise. The kind is the same for the whole command,
            // yet it is repeated with each pair.
            data.zeroBased(out[size_t(i)], "output")
                .zeroBased(in[size_t(i)], "input")
                .k(byAudioAvOther(k, 0x41, 0x46, 0x56));
        }
        return silmicroFrame(addr, 0x04, data);
    };
    add(ruleRow("TSilmicro_Matrix", QStringLiteral("勒矽迪"), QStringLiteral("上海勒矽迪"),
                std::move(silmicro)));

    add(ruleRow("TCKDZ_Matrix", QStringLiteral("CKDZ"), QStringLiteral("深圳创凯电子"),
                withScenes(
                    [](quint8 addr, quint8 k, R r) {
                        // Only the three plain kinds have their own code; combined and other kinds
                        // share 9.
                        const int code = k == kind::kAudio   ? 2
                                         : k == kind::kVideo ? 3
                                         : k == kind::kVga   ? 4
                                                             : 9;
                        return ffSwitchFrame(addr, code, r);
                    },
                    [](quint8 addr, quint8 scene, quint8) {
                        // The third byte tells recall (06) from save (05), and the scene follows
                        // it directly. LANMAR has a similar frame but uses 06 for both, so the two
                        // are not interchangeable.
                        return Frame{0xFF, addr, 0x06, scene, 0x00, 0xAA}.plain();
                    },
                    [](quint8 addr, quint8 scene, quint8) {
                        return Frame{0xFF, addr, 0x05, scene, 0x00, 0xAA}.plain();
                    })));

    add(ruleRow("TPowerVideo_Matrix", QStringLiteral("影佳矩阵"),
                QStringLiteral("广州市影佳数码科技有限公司"),
                withScenes(
                    [](quint8, quint8 k, R r) {
                        // A kind without a code of its own is sent as 1, the same as DVI.
                        const int code = k == kind::kDvi     ? 1
                                         : k == kind::kHdmi  ? 2
                                         : k == kind::kVga   ? 3
                                         : k == kind::kVideo ? 4
                                         : k == kind::kAudio ? 5
                                                             : 1;
                        // No address and no checksum are sent. The third byte separates the
                        // commands: 00 switches, 01 saves a scene and 02 recalls one.
                        return Frame{0xC8, 0xA5, 0x00, code}
                            .byte(r.input, "input")
                            .byte(r.output, "output")
                            .k({0x55, 0xAA})
                            .plain();
                    },
                    [](quint8, quint8 scene, quint8) {
                        return Frame{0xC8, 0xA5, 0x02, 0x01, scene, 0x00, 0x55, 0xAA}.plain();
                    },
                    [](quint8, quint8 scene, quint8) {
                        return Frame{0xC8, 0xA5, 0x01, 0x01, scene, 0x00, 0x55, 0xAA}.plain();
                    })));
    return rows;
}

}  // namespace vx::matrix
