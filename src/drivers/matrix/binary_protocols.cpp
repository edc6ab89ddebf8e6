// Vendor protocols whose switch command is a binary frame, without scenes.

#include "drivers/matrix/rule_matrix.h"

namespace vx::matrix {

namespace {

using R = const MatrixRoute&;

// Wraps a rule that answers a route with a single command. Protocols that need several separate
// commands fill switchCmds instead, as TRIOLION and TAB_Matrix do below.
MatrixRules switchOnly(SwitchRule rule) {
    MatrixRules r;
    r.switchCmd = std::move(rule);
    return r;
}

// The switch kind passed with a route is ignored: the mode is fixed per row, so the operator's
// choice of row decides between both signals (3), video (4) and audio (5).
MatrixRules dptech(int mode) {
    return switchOnly([mode](quint8 addr, quint8, R r) { return ffSwitchFrame(addr, mode, r); });
}

// The decimal digits of a number as byte values 0..9, most significant first.
Frame& digits(Frame& f, int value, const char* what) {
    // The range is checked before any digit is added, because the minus sign of a negative number
    // would otherwise be turned into a byte as well. 128 becomes the three bytes 1, 2, 8, so the
    // frame's length varies with the number.
    if (value < 0 || value > 255)
        return f.refuse(matrixValueOutOfRange(what, value, 0, 255));
    for (char c : dec(value))
        f.k(c - '0');
    return f;
}

}  // namespace

std::vector<MatrixClass> binaryMatrixClasses() {
    std::vector<MatrixClass> rows;
    // Hands back a copy of the row, not a reference into the vector, because later additions can
    // move the vector's elements while alias rows still need the row they repeat.
    const auto add = [&rows](MatrixClass c) {
        rows.push_back(c);
        return c;
    };

    const MatrixClass br =
        add(ruleRow("TBR_Matrix", QStringLiteral("BR"), QStringLiteral("北京博睿维讯科技"),
                    switchOnly([](quint8 addr, quint8, R r) {
                        // Output goes before input, both counted from 0: at address 1, input 5 to
                        // output 3 is 96 01 01 04 A0 02 04 00.
                        return Frame{0x96, addr, 0x01, 0x04, 0xA0}
                            .zeroBased(r.output, "output")
                            .zeroBased(r.input, "input")
                            .k(0x00)
                            .plain();
                    })));
    add(aliasRow("TABON_Matrix", QStringLiteral("ABON"), QStringLiteral("北京理澳视通科技"), br));

    add(ruleRow("TLIGO_Matrix", QStringLiteral("北京利国"), QStringLiteral("北京市利国电子"),
                switchOnly([](quint8 addr, quint8, R r) {
                    return Frame{0xEB, addr, 0x02, 0x02}
                        .zeroBased(r.output, "output")
                        .zeroBased(r.input, "input")
                        .withSum(1, 0xEB, 0x14);
                })));

    const MatrixClass dp = add(ruleRow("TDPTECH_Matrix", QStringLiteral("DPTECH (AV)"),
                                       QStringLiteral("北京东平联祥科技 音视频同步切换"), dptech(3),
                                       QStringLiteral("DPTECH")));
    add(ruleRow("TDPTECH_VIDEO_Matrix", QStringLiteral("DPTECH (VIDEO)"),
                QStringLiteral("北京东平联祥科技 仅切换视频"), dptech(4),
                QStringLiteral("DPTECH_VIDEO")));
    add(ruleRow("TDPTECH_AUDIO_Matrix", QStringLiteral("DPTECH (AUDIO)"),
                QStringLiteral("北京东平联祥科技 仅切换音频"), dptech(5),
                QStringLiteral("DPTECH_AUDIO")));
    add(aliasRow("TKorvane_D_Matrix", QStringLiteral("Korvane (D)"),
                 QStringLiteral("Korvane DP 系列"), dp, QStringLiteral("Korvane_D")));

    add(ruleRow("TFTR_Matrix", QStringLiteral("FTR"), QString(),
                switchOnly([](quint8, quint8, R r) {
                    // The output goes out as it is, not counted from 0, and the input takes two
                    // bytes, low one first: input 300 (0x012C) is sent as 2C 01. The address is
                    // not used.
                    return Frame{0xBB, 0x01}
                        .byte(r.output, "output")
                        .wordLowHigh(r.input, "input")
                        .k({0x00, 0x00})
                        .withSum(0);
                })));

    const MatrixClass mcon =
        add(ruleRow("TMCON_Matrix", QStringLiteral("MCON"), QStringLiteral("广州明控智能科技"),
                    switchOnly([](quint8, quint8 k, R r) {
                        // The switch kind picks the fourth byte from 3, 1 and 2. Input comes
                        // before output here, and neither is shifted to count from 0.
                        return Frame{0xBB, 0x04, 0x00, byAudioAvOther(k, 3, 1, 2)}
                            .byte(r.input, "input")
                            .byte(r.output, "output")
                            .k(0x55)
                            .plain();
                    })));
    add(aliasRow("TKceye_Matrix", QStringLiteral("科安信矩阵"), QStringLiteral("深圳科安信"),
                 mcon));

    // Two protocols differ just in their head byte, so a change here reaches both, and the alias
    // row too. With head BB and address 1, input 5 to output 3 is BB 01 04 02.
    const auto pangu4 = [](int head) {
        return switchOnly([head](quint8 addr, quint8, R r) {
            return Frame{head, addr}
                .zeroBased(r.input, "input")
                .zeroBased(r.output, "output")
                .plain();
        });
    };
    const MatrixClass pangu =
        add(ruleRow("TPANGU_Matrix", QStringLiteral("盘古矩阵(4Bytes)"),
                    QStringLiteral("北京盘古 4字节短指令协议"), pangu4(0xBB)));
    add(aliasRow("THOPETIDE_Matrix", QStringLiteral("HOPETIDE"),
                 QStringLiteral("浩博泰德矩阵，协议同盘古4字节"), pangu));
    add(ruleRow("THOPETIDE_Matrix2", QStringLiteral("HOPETIDE2"),
                QStringLiteral("浩博泰德矩阵协议2"), pangu4(0xBA)));

    const MatrixClass fertile = add(ruleRow(
        "TFertile_Matrix", QStringLiteral("富泰尔"), QStringLiteral("深圳富泰尔智能设备有限公司"),
        switchOnly([](quint8 addr, quint8, R r) {
            // The input less one is split over two bytes, low one first: 300 gives 299 (0x012B),
            // sent as 2B 01. The range check sits on the low byte and covers both, since 65536
            // less one still fits 16 bits. The address is also sent less one.
            return Frame{0xBB, 0x01}
                .zeroBased(r.output, "output")
                .checked(r.input, 1, 0x10000, r.input - 1, "input")
                .k((r.input - 1) >> 8)
                .k({0x00, addr - 1})
                .withSum(0);
        })));
    add(aliasRow("TWM2_Matrix", QStringLiteral("WM2"), QString(), fertile));

    add(ruleRow("TPelcoCM9700_Matrix", QStringLiteral("Pelco-CM9700"),
                QStringLiteral("美国派尔高 CM9700 系列矩阵"), switchOnly([](quint8, quint8, R r) {
                    // Two decimal digits go in each byte, so 1234 becomes 0x1234 and is sent as 12
                    // 34, high pair first. The check on the high pair limits the whole input to
                    // four digits; the low pair is added without a check of its own. Output 42
                    // goes as 42 hex.
                    const int in = bcd(r.input);
                    return Frame{0xA0, 0xB2}
                        .checked(r.output, 0, 99, bcd(r.output), "output")
                        .checked(r.input, 0, 9999, in >> 8, "input")
                        .k(in)
                        .k(0xAF)
                        .withXor(0);
                })));

    add(ruleRow("TNETWORK_Matrix", QStringLiteral("NETWORK"), QString(),
                switchOnly([](quint8 addr, quint8, R r) {
                    // The address is folded into the head byte: address 1 makes it A1.
                    return Frame{addr + 0xA0}
                        .zeroBased(r.output, "output")
                        .zeroBased(r.input, "input")
                        .plain();
                })));

    add(ruleRow("TKramer_DVI_Matrix", QStringLiteral("Kramer DVI"),
                QStringLiteral("克莱默 DVI 矩阵"), switchOnly([](quint8, quint8, R r) {
                    // Adding 0x80 sets the top bit of both numbers, so input 5 is 85 and output 3
                    // is 83. The limit of 127 keeps the sum within a byte (FF), and numbers are
                    // not shifted to count from 0.
                    return Frame{0x01}
                        .checked(r.input, 0, 127, r.input + 0x80, "input")
                        .checked(r.output, 0, 127, r.output + 0x80, "output")
                        .k(0x81)
                        .plain();
                })));

    add(ruleRow("TScmLink_Matrix", QStringLiteral("上海锡木矩阵"),
                QStringLiteral("上海锡木电子科技有限公司"), switchOnly([](quint8, quint8, R r) {
                    // The input takes two bytes, low one first, ahead of the single output byte.
                    // The sum starts at index 1, leaving out the head A5.
                    return Frame{0xA5}
                        .wordLowHigh(r.input, "input")
                        .k(0x81)
                        .byte(r.output, "output")
                        .k({0x00, 0x00})
                        .withSum(1);
                })));

    add(ruleRow("TSddpm_Matrix", QStringLiteral("金达莱"),
                QStringLiteral("济南金达莱电子技术有限公司"), switchOnly([](quint8, quint8, R r) {
                    // The frame is built in a variable because its check byte is taken from the
                    // bytes already in it, head included. Output 3 and input 5 give BB + 02 + 04 =
                    // C1, masked to 41. The mask keeps the check byte below 80, so it cannot equal
                    // the head BB or the closing 99, which is added after the sum.
                    Frame f{0xBB};
                    f.zeroBased(r.output, "output").zeroBased(r.input, "input");
                    return f.k(sum8(f.bytes(), 0) & 0x7F).k(0x99).plain();
                })));

    add(ruleRow("THC_Matrix", QStringLiteral("深圳昊诚矩阵"),
                QStringLiteral("深圳昊诚电子科技有限公司"), switchOnly([](quint8, quint8, R r) {
                    // One route takes two frames with a sum each, code 1 for the output and code 2
                    // for the input, joined into the one command this rule returns. Each number
                    // less one is split low byte first, so 300 is sent as 2B 01.
                    const auto part = [](int code, int n, const char* what) {
                        return Frame{0xBB, 0x02, code}
                            .checked(n, 1, 0x10000, n - 1, what)
                            .k((n - 1) >> 8)
                            .k({0x00, 0x00})
                            .withSum(0);
                    };
                    return concat({part(0x01, r.output, "output"), part(0x02, r.input, "input")});
                })));

    add(ruleRow("TAnYiKong_Matrix", QStringLiteral("易控创新矩阵"),
                QStringLiteral("北京易控创新科技发展有限公司"), switchOnly([](quint8, quint8, R r) {
                    return Frame{0xEB, 0x00, 0x10, 0x01, 0x00, 0x02}
                        .byte(r.input, "input")
                        .byte(r.output, "output")
                        .plain();
                })));

    add(ruleRow("TMMJ_Matrix", QStringLiteral("MM-J"), QString(),
                switchOnly([](quint8, quint8, R r) {
                    return Frame{0x23, 0x41, 0x00, 0x03, 0x04}
                        .zeroBased(r.input, "input")
                        .zeroBased(r.output, "output")
                        .k({0x46, 0xFF})
                        .plain();
                })));

    MatrixRules triolion;
    // Output and input go as two separate commands, output first, told apart by the third byte (05
    // or 06), each with its own sum.
    triolion.switchCmds = [](quint8 addr, quint8, R r) {
        return std::vector<MatrixCmd>{
            Frame{0xEB, addr, 0x05, 0x01}.zeroBased(r.output, "output").withSum(1, 0xEB, 0x14),
            Frame{0xEB, addr, 0x06, 0x01}.zeroBased(r.input, "input").withSum(1, 0xEB, 0x14)};
    };
    add(ruleRow("TTriolion_Matrix", QStringLiteral("TRIOLION"), QStringLiteral("彩讯科技 TMX-VGA"),
                std::move(triolion)));

    MatrixRules ab;
    // A route is three commands: a fixed frame, the output, then the input. Output 12 is FE 01 02
    // 13 FF and input 7 is FE 07 11 FF. Digit bytes stay within 0 to 9, so they cannot be confused
    // with the 13 or 11 that follows them. Both frames are named variables because digits takes
    // its frame by reference.
    ab.switchCmds = [](quint8, quint8, R r) {
        Frame out{0xFE};
        digits(out, r.output, "output").k({0x13, 0xFF});
        Frame in{0xFE};
        digits(in, r.input, "input").k({0x11, 0xFF});
        return std::vector<MatrixCmd>{Frame{0xFE, 0x01, 0x2E, 0xFF}.plain(), out.plain(),
                                      in.plain()};
    };
    add(ruleRow("TAB_Matrix", QStringLiteral("诶比矩阵"), QStringLiteral("诶比控股集团"),
                std::move(ab)));

    add(ruleRow("TSating_Matrix", QStringLiteral("Sating"), QStringLiteral("深圳日电华"),
                switchOnly([](quint8 addr, quint8 k, R r) {
                    // Audio with video is tested first and gives 1, audio alone gives 3, and any
                    // other kind falls to 2.
                    const int kindByte = isAudioVideoKind(k) ? 1 : (k == kind::kAudio ? 3 : 2);
                    return Frame{0xA5, 0x00, addr, 0x01}
                        .byte(r.output, "output")
                        .byte(r.input, "input")
                        .k(kindByte)
                        .withSum(0);
                })));
    return rows;
}

}  // namespace vx::matrix
