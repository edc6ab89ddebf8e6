// Vendor protocols whose only command is a text switch command.

#include "drivers/matrix/korvane_protocols.h"
#include "drivers/matrix/rule_matrix.h"

namespace vx::matrix {

namespace {

using R = const MatrixRoute&;

// Sets the switch rule alone, so the other rules keep the MatrixRules defaults: one switch per
// command, no scenes and a 100 ms reply timeout. RuleMatrix then answers scene and output-off
// requests with an empty MatrixCmd and leaves mute and volume to MatrixDriver.
MatrixRules plainSwitchOnly(SwitchRule rule) {
    MatrixRules r;
    r.switchCmd = std::move(rule);
    return r;
}

const char kPlainStx = '\002';
const char kPlainEtx = '\003';

}  // namespace

// Rows come back in the order of the add calls. The rules are stored in the rows and run long
// after this function has returned, so their lambdas may capture by value only.
std::vector<MatrixClass> plainTextMatrixClasses() {
    std::vector<MatrixClass> rows;
    // Stores one copy and returns another. A row kept for an alias, such as blackson, therefore
    // stays valid when rows grows and moves its elements; a reference into the vector would not.
    const auto add = [&rows](MatrixClass c) {
        rows.push_back(c);
        return c;
    };

    add(ruleRow("TVTECH_Matrix", QStringLiteral("V-TECH"), QStringLiteral("北京威泰嘉视科技"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    // The output goes before the input: input 3 to output 12 gives "1203C".
                    return pad2(r.output) + pad2(r.input) + 'C';
                }),
                QStringLiteral("V-TECH")));

    const auto fltch = [](char letter) {
        // The letter is captured by value because the rule outlives this call. It is the sole
        // difference between the commands of the two FLTCH rows.
        return plainSwitchOnly([letter](quint8 addr, quint8, R r) -> MatrixCmd {
            // Address 1, input 3 to output 12 with 'V' gives "#105V1203"; the address is not
            // padded, the route numbers are.
            return '#' + dec(addr) + "05" + letter + pad2(r.output) + pad2(r.input);
        });
    };
    add(ruleRow("TFLTCH_Matrix", QStringLiteral("FLTCH"), QStringLiteral("北京富力天创科技"),
                fltch('V')));
    add(ruleRow("TFLTCH2_Matrix", QStringLiteral("FLTCH AV"),
                QStringLiteral("北京富力天创 AV 矩阵"), fltch('G')));

    add(ruleRow("TIWESUN_Matrix", QStringLiteral("IWESUN"),
                QStringLiteral("北京艾威盛科技 HEX 协议"),
                plainSwitchOnly([](quint8, quint8 k, R r) -> MatrixCmd {
                    // Each number is sent as its tens and then its units, so input 3 to output 12
                    // gives "0100F0312" between STX and ETX. This keeps two characters per number
                    // up to 99; 100 would be split into 10 and 0 and take three.
                    if (k == kind::kVga)
                        return kPlainStx + QByteArray("0100F") + dec(r.input / 10) + dec(r.input % 10) +
                               dec(r.output / 10) + dec(r.output % 10) + kPlainEtx;
                    // Video has another prefix and writes the numbers in hex, still with the input
                    // first.
                    if (k == kind::kVideo)
                        return kPlainStx + QByteArray("00F") + hex2(r.input) + hex2(r.output) + kPlainEtx;
                    // The remaining kinds have no command here. The result is the same empty
                    // MatrixCmd that RuleMatrix gives for a rule that is not set, not a refusal
                    // with an error.
                    return {};
                })));

    add(ruleRow("TIWESUN2_Matrix", QStringLiteral("IWESUN2"),
                QStringLiteral("北京艾威盛科技 ASCII 协议"),
                plainSwitchOnly([](quint8, quint8 k, R r) -> MatrixCmd {
                    // 'S' serves both the audio-video kinds and any kind that no branch below
                    // names.
                    char letter = 'S';
                    if (k == kind::kVga)
                        letter = 'G';
                    else if (k == kind::kAudio)
                        letter = 'A';
                    else if (isAudioVideoKind(k))
                        letter = 'S';
                    else if (k == kind::kVideo)
                        letter = 'V';
                    // Input 3 to output 12 for VGA gives "G12<03" and a carriage return.
                    return letter + pad2(r.output) + '<' + pad2(r.input) + '\r';
                })));

    // The single form matches a one-entry multi-switch: input 3 to output 12 gives "*03N12#"
    // either way. Keep both in step, because getSwitchCmd uses this one whenever it is set.
    MatrixRules kd = plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
        return '*' + pad2(r.input) + 'N' + pad2(r.output) + '#';
    });
    // The limit is only reported, through getMaxSwitchsPerCmd. Neither getMultiSwitchCmd nor the
    // builder below counts the entries, so the caller has to split longer lists.
    kd.maxSwitchesPerCmd = 16;
    kd.replyTimeoutMs = 500;
    kd.multiSwitch = [](quint8, quint8, std::span<const int> in, std::span<const int> out,
                        int first, int last) -> MatrixCmd {
        QByteArray c = "*";
        // first and last are both inclusive and index the two spans in parallel. RuleMatrix has
        // checked them against the span sizes before the call; an empty range (last below first)
        // skips the loop and leaves "*#".
        for (int i = first; i <= last; ++i) {
            // The separator goes before each entry but the first, so none trails: "*03N12;04N13#".
            if (i > first)
                c += ';';
            c += pad2(in[size_t(i)]) + 'N' + pad2(out[size_t(i)]);
        }
        return c + '#';
    };
    add(ruleRow("TKD_Matrix", QStringLiteral("大连科迪"), QStringLiteral("大连科迪视频技术"),
                std::move(kd)));
    add(ruleRow("TKD2_Matrix", QStringLiteral("大连科迪2"),
                QStringLiteral("大连科迪视频技术（老视频矩阵协议）"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    // Hex numbers with the output first, the reverse of the newer 大连科迪 row above.
                    return "*WRNX" + hex2(r.output) + 'Y' + hex2(r.input) + "--#";
                })));

    add(ruleRow("TWM_Matrix", QStringLiteral("波子矩阵"), QString(),
                plainSwitchOnly([](quint8 addr, quint8 k, R r) -> MatrixCmd {
                    // Only the video form carries the address: address 1, input 3 to output 12
                    // gives "01V03V12". Other kinds start with a fixed "00" and put 'M' between
                    // the numbers: "00V03M12".
                    if (k == kind::kVideo)
                        return pad2(addr) + 'V' + pad2(r.input) + 'V' + pad2(r.output);
                    return "00V" + pad2(r.input) + 'M' + pad2(r.output);
                })));

    add(ruleRow("THONEWELL_Matrix", QStringLiteral("HONEWELL"), QStringLiteral("霍尼韦尔"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    // The input comes first: "switch 3,12" plus CR LF connects input 3 to output
                    // 12.
                    return "switch " + dec(r.input) + ',' + dec(r.output) + "\r\n";
                })));

    add(ruleRow("TTRICOLOR2_Matrix", QStringLiteral("TRICOLOR2"),
                QStringLiteral("北京淳中视讯 ASCII 旧版协议"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    // The arguments are already text from dec, although the placeholders read %d.
                    // Input 3 to output 12 gives "3,12,V".
                    return fmt("%d,%d,V", {dec(r.input), dec(r.output)});
                })));
    add(ruleRow("TTRICOLOR_MM_Matrix", QStringLiteral("TRICOLOR (MM)"),
                QStringLiteral("北京淳中视讯混合矩阵协议"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    // The order is reversed against TRICOLOR2: input 3 to output 12 gives
                    // "<swit,12,3>".
                    return fmt("<swit,%d,%d>", {dec(r.output), dec(r.input)});
                })));
    add(ruleRow("TJINCAN_Matrix", QStringLiteral("上海金灿"), QStringLiteral("上海金灿电子"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    return fmt("*%d<%d!", {dec(r.output), dec(r.input)});
                })));

    // Kept in a variable because the alias row below reuses its create function.
    const MatrixClass blackson =
        add(ruleRow("TBLACKSON_Matrix", QStringLiteral("巴可矩阵"), QStringLiteral("上海臻创电子"),
                    plainSwitchOnly([](quint8 addr, quint8 k, R r) -> MatrixCmd {
                        const MatrixCmd letter = addressLetter(addr, '*');
                        // A refused address is handed back as it is, so that its error reaches the
                        // caller instead of a command without an address letter.
                        if (!letter.ok())
                            return letter;
                        return letter.bytes + pad2(r.output) + byAudioAvOther(k, '{', '<', '[') +
                               pad2(r.input) + '!';
                    })));
    // Shares the rules of blackson, so a change to that switch rule changes this protocol too.
    add(aliasRow("TWVSilmicro_Matrix", QStringLiteral("WV-Silmicro"), QStringLiteral("WV-Silmicro"),
                 blackson));

    // Has no switchCmd: a single switch also goes through multiSwitch, by way of singleOfMulti
    // with a range of one entry.
    MatrixRules lingxun;
    lingxun.maxSwitchesPerCmd = 32;
    lingxun.multiSwitch = [](quint8 addr, quint8 k, std::span<const int> in,
                             std::span<const int> out, int first, int last) -> MatrixCmd {
        // One letter serves the whole command, since a command has one kind. Kinds other than
        // plain audio and plain video get 'R'.
        const char letter = k == kind::kAudio ? 'A' : k == kind::kVideo ? 'V' : 'R';
        QByteArray c = 'L' + dec(addr);
        // The letter closes each entry, so no separator is needed: address 1, video, input 3 to
        // output 12 gives "L1003>012V#".
        for (int i = first; i <= last; ++i)
            c += pad3(in[size_t(i)]) + '>' + pad3(out[size_t(i)]) + letter;
        return c + '#';
    };
    add(ruleRow("TLINGXUN_Matrix", QStringLiteral("凌讯矩阵"), QStringLiteral("北京凌讯伟业科技"),
                std::move(lingxun), QStringLiteral("LINGXUN")));

    const MatrixClass pelco =
        add(ruleRow("TPelco_Matrix", QStringLiteral("Pelco"), QStringLiteral("美国派尔高矩阵"),
                    plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                        // Output first: input 3 to output 12 gives "12Ma3#a". The Infinova alias
                        // below sends the same text.
                        return fmt("%dMa%d#a", {dec(r.output), dec(r.input)});
                    })));
    add(aliasRow("TInfinova_Matrix", QStringLiteral("Infinova"),
                 QStringLiteral("英飞拓（兼容Pelco）"), pelco));

    add(ruleRow("TTOP_Matrix", QStringLiteral("TOP"), QString(),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    return fmt("%d*%d%%", {dec(r.input), dec(r.output)});
                }),
                QStringLiteral("TOP")));
    add(ruleRow("TCINCON_Matrix", QStringLiteral("CINCON"), QString(),
                plainSwitchOnly([](quint8 addr, quint8, R r) -> MatrixCmd {
                    // No special case for address 0: it gives "@".
                    const MatrixCmd letter = addressLetter(addr, '@');
                    // The test must come before fmt, which is given only the bytes and would lose
                    // the error of a refused address.
                    if (!letter.ok())
                        return letter;
                    return fmt("%sI%dO%d<!", {letter.bytes, dec(r.input), dec(r.output)});
                })));
    add(ruleRow("TKramer_V_Matrix", QStringLiteral("Kramer VGA/RGBHV"),
                QStringLiteral("克莱默 VGA/RGBHV 矩阵"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    return fmt("**Y%d,%d!!", {dec(r.output), dec(r.input)});
                })));
    add(ruleRow("TPearMain_Matrix", QStringLiteral("红苹果矩阵"), QStringLiteral("浙江红苹果电子"),
                plainSwitchOnly([](quint8, quint8, R r) -> MatrixCmd {
                    // Output, then input, three digits each, then a tail that is the same for each
                    // address and kind: "A012003031000000B" for input 3 to output 12.
                    return 'A' + pad3(r.output) + pad3(r.input) + "031000000B";
                }),
                QStringLiteral("PearMain")));
    add(ruleRow("TSIMPLYCONNECT_Matrix", QStringLiteral("SIMPLYCONNECT"),
                QStringLiteral("Simply Connect"),
                plainSwitchOnly([](quint8 addr, quint8, R r) -> MatrixCmd {
                    // Address 0 selects the short form without address and "D": "(3,12,B)" against
                    // "(3,12,5,D,B)" for address 5.
                    if (addr == 0)
                        return fmt("(%d,%d,B)", {dec(r.input), dec(r.output)});
                    return fmt("(%d,%d,%d,D,B)", {dec(r.input), dec(r.output), dec(addr)});
                })));
    return rows;
}

}  // namespace vx::matrix
