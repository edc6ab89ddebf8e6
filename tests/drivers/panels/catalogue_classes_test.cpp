// The catalogue's classes as the registry holds them (order, ids, names), what each offers
// (timing, capabilities, channel menus), and the follow-up sends of the WP walls.

#include "catalogue_cases.h"
#include "drivers/panels/follow_up_timer.h"

#include <QSet>
#include <vector>

using namespace vx;
using namespace vx::test;

namespace {

// The table index is the registry index, so a class registered in the middle shifts every later
// row and fails them. The ids cannot be worked out from the class names: TOrvaskLCD2_LargeScr
// answers to OrvaskORB1100 and TWP_BOMA_LargeScr to WPBOMA, so both columns have to be written
// out.
TEST(PanelCatalogue, EveryClassInRegistrationOrderWithItsId) {
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"TCustom_LargeScr", "Custom"},
        {"TVirtual_LargeScr", "Virtual"},
        {"TKorvane_LargeScr", "Korvane"},
        {"TOrvaskLCD_LargeScr", "OrvaskLCD"},
        {"TOrvaskLCD2_LargeScr", "OrvaskORB1100"},
        {"TOrvaskNS_LargeScr", "OrvaskNS"},
        {"TOrvaskDLP_LargeScr", "OrvaskDLP"},
        {"TOrvaskDLP2_LargeScr", "OrvaskDLP2"},
        {"TSamsung_LargeScr", "Samsung"},
        {"TNEC_LargeScr", "NEC"},
        {"TLG_LargeScr", "LG"},
        {"TWP_LargeScr", "WP"},
        {"TWP2_LargeScr", "WP2"},
        {"TWP3_LargeScr", "WP3"},
        {"TWPDLP_LargeScr", "WPDLP"},
        {"TChangRui_LargeScr", "ChangRui"},
        {"TDeltaCimic_LargeScr", "DeltaCimic"},
        {"TDeltaCimic2_LargeScr", "DeltaCimic2"},
        {"TDeltaCimicM1_LargeScr", "DeltaCimicM1"},
        {"TDeltaCimicM2_LargeScr", "DeltaCimicM2"},
        {"TLUMENS003_LargeScr", "LUMENS003"},
        {"TLUMENS102_LargeScr", "LUMENS102"},
        {"TLUMENS102M1_LargeScr", "LUMENS102M1"},
        {"TLUMENS_LargeScr", "LUMENS"},
        {"TLUMENS403_LargeScr", "LUMENS403"},
        {"TLUMENSM1_LargeScr", "LUMENSM1"},
        {"TChristie_LargeScr", "Christie"},
        {"TChristie750_LargeScr", "Christie750"},
        {"TBARCO_LargeScr", "BARCO"},
        {"TMV_LargeScr", "MV"},
        {"TSVA_LargeScr", "SVA"},
        {"TSVA135C_LargeScr", "SVA135C"},
        {"TSVA2_LargeScr", "SVA2"},
        {"TKTC_LargeScr", "KTC"},
        {"TCECVDLP_LargeScr", "CECVDLP"},
        {"TFXD_LargeScr", "FXD"},
        {"TFXD2_LargeScr", "FXD2"},
        {"TFXD3_LargeScr", "FXD3"},
        {"TBBC_LargeScr", "BBC"},
        {"TDET4210_LargeScr", "DET4210"},
        {"TDET4230_LargeScr", "DET4230"},
        {"TDET4250_LargeScr", "DET4250"},
        {"TDETLCD_LargeScr", "DETLCD"},
        {"TTWINFLAG_LargeScr", "TWINFLAG"},
        {"TGeniusun_LargeScr", "Geniusun"},
        {"TGeniusunA_LargeScr", "GeniusunA"},
        {"TGeniusun2_LargeScr", "Geniusun2"},
        {"TGeniusun3_LargeScr", "Geniusun3"},
        {"TRayborn_LargeScr", "Rayborn"},
        {"TRayborn2_LargeScr", "Rayborn2"},
        {"THisense_LargeScr", "Hisense"},
        {"TOrion_LargeScr", "Orion"},
        {"TDMVisionV_LargeScr", "DMVisionV"},
        {"TDMVisionR_LargeScr", "DMVisionR"},
        {"TDMVisionL_LargeScr", "DMVisionL"},
        {"TDT_LargeScr", "DT"},
        {"TViewSonic_LargeScr", "ViewSonic"},
        {"TVTRON03_LargeScr", "VTRON03"},
        {"TVTRON06_LargeScr", "VTRON06"},
        {"TVTRON08_LargeScr", "VTRON08"},
        {"TVTRONDLP_LargeScr", "VTRONDLP"},
        {"TXK_LargeScr", "XK"},
        {"TCOET_LargeScr", "COET"},
        {"TGoodView_LargeScr", "GoodView"},
        {"TSantachi_LargeScr", "Santachi"},
        {"TMitsubishi_LargeScr", "Mitsubishi"},
        {"TMitsubishi70_LargeScr", "Mitsubishi70"},
        {"TMitsubishi2_LargeScr", "Mitsubishi2"},
        {"TSZSX_LargeScr", "SZSX"},
        {"TVisView_LargeScr", "VisView"},
        {"TCRLVD_LargeScr", "CRLVD"},
        {"TGFGD_LargeScr", "GFGD"},
        {"TGFGD2_LargeScr", "GFGD2"},
        {"TGFGD3_LargeScr", "GFGD3"},
        {"TODIN_LargeScr", "ODIN"},
        {"TKonze_LargeScr", "Konze"},
        {"TEyeVis_LargeScr", "EyeVis"},
        {"TTCL_LargeScr", "TCL"},
        {"TMT7200_LargeScr", "MT7200"},
        {"TTCNPS_LargeScr", "TCNPS"},
        {"TSkyworth_LargeScr", "Skyworth"},
        {"TJVC_LargeScr", "JVC"},
        {"TPhilips_LargeScr", "Philips"},
        {"TWPKG_LargeScr", "WPKG"},
        {"TWP_BOMA_LargeScr", "WPBOMA"},
        {"TCOETENG_LargeScr", "COETENG"},
        {"TPhilips2_LargeScr", "Philips2"},
        {"TTCLPCMonitor_LargeScr", "TCLPCMonitor"},
        {"TVTRONCOM_LargeScr", "VTRONCOM"},
        {"TShengxian_LargeScr", "Shengxian"},
        {"TWPSPDLP_LargeScr", "WPSPDLP"},
        {"THisense2_LargeScr", "Hisense2"},
        {"TTWINFLAG2_LargeScr", "TWINFLAG2"},
        {"TQXHA_LargeScr", "QXHA"},
        {"TFlowvia_LargeScr", "Flowvia"},
    };
    // Tests of the runtime add a recording class of their own after the catalogue.
    ASSERT_GE(largeScrRegistrySize(), static_cast<int>(expected.size()));
    // The bound is the table's size, not the registry's: classes registered after the catalogue
    // are left unchecked. The assertion above has already ended the test if the registry is
    // shorter, so no index runs past its end.
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        const LargeScrClass& cls = *getLargeScrClass(i);
        EXPECT_EQ(cls.className.toStdString(), expected[size_t(i)].first) << i;
        EXPECT_EQ(largeScrClassId(cls).toStdString(), expected[size_t(i)].second) << i;
        // Every object says the class name it was registered under.
        EXPECT_EQ(cls.create()->className(), cls.className);
    }
}

// What one class offers, as the settings dialog and the runtime ask it.
struct Offer {
    // Registry id, and also the suffix of the test's name, so it must be unique in the table and
    // hold only letters, digits or underscores.
    const char* id;
    const char* name;
    const char* remark;
    int delay;
    // Compared with getMinOffSeconds, so in seconds; the rows of this table expect 0.
    int minOff;
    // Capabilities are bit sets: C | A stands for single cells and the whole wall but no region in
    // between, and 0 means the operation is not offered.
    LargeScrCaps power;
    LargeScrCaps lamp;
    LargeScrCaps adjust;
    LargeScrCaps color;
    MergeMode merge;
    // Size of the channel menu; 0 for a class that lists no channels, such as LUMENS003 or TCL.
    int channels;
};

// One-letter names keep a row readable in the field order of Offer. The Samsung row's C | A, 0, C
// | A, 0 reads as power by cell or wall, no lamp, adjustment by cell or wall, no colour.
constexpr LargeScrCaps C = kCapCell, R = kCapRegion, A = kCapAll;
constexpr MergeMode None = MergeMode::None, Cell = MergeMode::PerCell, Reg = MergeMode::Region;

class CatalogueOffers : public ::testing::TestWithParam<Offer> {};

// Asks the class through its info object, without creating a wall. The remaining checks are
// EXPECT, so one run shows all the answers of a class that differ, not just the first.
TEST_P(CatalogueOffers, AnswerTheClassQuestions) {
    const Offer& o = GetParam();
    const LargeScrClass* cls = findLargeScrClass(QString::fromLatin1(o.id));
    ASSERT_NE(cls, nullptr);
    const BaseLargeScr& s = cls->info();
    const LargeScrInfo info = s.getInfo();
    // Names and remarks hold Chinese text, so they are decoded as UTF-8; fromLatin1 is enough for
    // the ids, which are plain ASCII.
    EXPECT_EQ(info.name, QString::fromUtf8(o.name));
    EXPECT_EQ(info.remark, QString::fromUtf8(o.remark));
    EXPECT_EQ(s.getCmdDelay(), o.delay);
    EXPECT_EQ(s.getMinOffSeconds(), o.minOff);
    EXPECT_EQ(s.getOpenCloseCaps(), o.power);
    EXPECT_EQ(s.getLampCaps(), o.lamp);
    EXPECT_EQ(s.getAutoAdjustCaps(), o.adjust);
    EXPECT_EQ(s.getAutoColorCaps(), o.color);
    EXPECT_EQ(s.getMergeMode(), o.merge);
    EXPECT_EQ(static_cast<int>(s.getChannels().size()), o.channels);
}

// The closing lambda names each test by its id, so a second row with the same id would be rejected
// by GoogleTest as a duplicate name.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueOffers,
    ::testing::Values(
        Offer{"Samsung", "Samsung", "三星光机", 100, 0, C | A, 0, C | A, 0, None, 7},
        Offer{"NEC", "NEC", "NEC光机", 100, 0, C | A, 0, 0, 0, None, 7},
        Offer{"WP", "WP", "王牌大屏", 100, 0, C, 0, C, C, None, 6},
        Offer{"WP2", "WP2", "王牌大屏（新协议）", 500, 0, C | A, 0, 0, 0, None, 10},
        Offer{"WP3", "WP3", "王牌大屏（ChangRui）", 100, 0, C | R | A, 0, 0, 0, None, 7},
        Offer{"DeltaCimic", "Delta DLP", "台达DLP", 100, 0, C | A, C | A, C | A, 0, None, 5},
        Offer{"DeltaCimicM2", "Delta M2", "台达DLP（内拼型号二）", 100, 0, C | A, C | A, C | A, 0,
              Cell, 5},
        Offer{"LUMENS003", "Lumens CU003", "Lumens CU003 光机", 200, 0, A, 0, 0, 0, None, 0},
        Offer{"LUMENS102M1", "Lumens CU102 M1", "Lumens CU102 光机（内拼）", 200, 0, C | A, 0, 0, 0,
              Cell, 7},
        Offer{"SVA", "SVA", "上海广电", 500, 0, A, 0, 0, 0, Cell, 4},
        Offer{"CECVDLP", "C-DLP", "深圳中电视讯 DLP", 100, 0, C | R | A, 0, C | R | A, C | R | A,
              Reg, 7},
        Offer{"FXD", "FXD", "北京丰信达1", 100, 0, C | A, C | A, 0, 0, Cell, 5},
        Offer{"FXD3", "FXD3", "北京丰信达3", 200, 0, C, 0, 0, 0, None, 0},
        Offer{"DET4230", "DET 4220/4230", "DET 4220/4230", 100, 0, C, 0, 0, 0, Cell, 6},
        Offer{"BBC", "BBC", "BBC", 200, 0, C | R | A, 0, 0, 0, None, 8},
        Offer{"Geniusun", "Geniusun", "深圳晶日盛科技", 200, 0, R | A, 0, R | A, 0, Reg, 16},
        Offer{"Rayborn2", "Rayborn2", "北京同方瑞博2", 200, 0, C | R | A, 0, C | R | A, C | R | A,
              None, 5},
        Offer{"Hisense", "Hisense", "海信液晶", 200, 0, C | A, 0, C | A, 0, Cell, 27},
        Offer{"VTRONCOM", "VTRONCOM", "VTRONCOM", 200, 0, C, 0, 0, 0, None, 0},
        Offer{"VisView", "VisView", "VisView", 200, 0, R | A, 0, R | A, R | A, Reg, 6},
        Offer{"GoodView", "GoodView", "上海仙视电子", 100, 0, A, 0, 0, 0, Cell, 6},
        Offer{"Philips2", "Philips2",
              "Philips RS232 SERIAL INTERFACE COMMUNICATION PROTOCOL SICP v1.86", 200, 0, C | A, 0,
              C | A, 0, None, 14},
        Offer{"CRLVD", "CR-LVD", "", 2000, 0, C | A, 0, C | A, 0, None, 6},
        Offer{"TCL", "TCL", "TCL 15系列", 200, 0, C | R | A, 0, 0, 0, None, 0},
        Offer{"DT", "DT", "", 200, 0, C | R | A, 0, C | R | A, C | R | A, Reg, 6},
        Offer{"Mitsubishi", "Mitsubishi", "三菱光机", 800, 0, C | A, 0, 0, 0, None, 6},
        Offer{"Konze", "Konze", "广州控智", 500, 0, C | A, 0, C | A, 0, None, 4},
        Offer{"BARCO", "BARCO", "BARCO HTTP JSON 开关机协议", 200, 0, A, 0, 0, 0, None, 0},
        Offer{"Mitsubishi70", "Mitsubishi 70Series", "", 800, 0, A, 0, 0, 0, None, 0}),
    [](const auto& info) { return std::string(info.param.id); });

// Covers the ways a name can come about: the class's own wording, the wording of a related make
// for a code the class does not list, the shared base table, or no name at all.
TEST(PanelCatalogue, ChannelNamesOfTheirOwnOrFromTheBaseTable) {
    const struct {
        const char* id;
        LC code;
        const char* name;
    } cases[] = {
        {"NEC", LC::lcVIDEO, "VIDEO1"},
        {"LG", LC::lcVGA, "RGB PC"},
        {"LUMENS102", LC::lcDVI2, "DVI2"},  // a code CU102 does not list keeps the CU103 name
        {"LUMENS102", LC::lcUser1, "Copy"},
        {"SVA135C", LC::lcDVI, "HDMI"},
        {"Geniusun", LC::lcVIDEO9, "VIDEO 9"},
        {"Rayborn", LC::lcVGA, "RGBHV（VGA）"},
        {"KTC", LC::lcSVIDEO, "SV"},
        {"Santachi", LC::lcAV, "AV1"},
        {"Philips2", LC::lcAV2, "Card AV"},  // the Philips name
        {"Philips2", LC::lcUser5, "Display Port or Display Port 1"},
        {"Konze", LC::lcHDMI2, "HDMI2"},
        {"Konze", LC::lcDVI, ""},  // unlisted codes have no name here
        {"Mitsubishi2", LC::lcUser2, "DisplayPort"},
        {"BBC", LC::lcUser3, "Input3"},
    };
    for (const auto& c : cases) {
        // The lookup result is used unchecked, so an id in this table must be a registered one; a
        // misspelled id would crash the test instead of failing it.
        const BaseLargeScr& s = findLargeScrClass(QString::fromLatin1(c.id))->info();
        // All cases share one test, so the id and the numeric code are printed to tell which one
        // failed. For the unlisted Konze code an empty and a null QString both pass, since Qt
        // compares them as equal.
        EXPECT_EQ(s.getChannelName(static_cast<std::uint8_t>(c.code)), QString::fromUtf8(c.name))
            << c.id << " " << int(c.code);
    }
    // Santachi names only AV: its S-video is the base name.
    const BaseLargeScr& santachi = findLargeScrClass(QStringLiteral("Santachi"))->info();
    // Compared with the base table itself and not with a literal, so rewording the base name does
    // not break this check.
    EXPECT_EQ(santachi.getChannelName(static_cast<std::uint8_t>(LC::lcSVIDEO)),
              largeChannelName(LC::lcSVIDEO));
}

// Collects the ids of the classes that answer yes and compares whole sets, so a class that gains a
// feature fails the test just as one that loses it. The sets ignore registration order.
TEST(PanelCatalogue, ScenesActionsAndOwnTransportWhereOffered) {
    QSet<QString> scenes;
    QSet<QString> actions;
    QSet<QString> ownTransport;
    QSet<QString> toggles;
    // Runs over the whole registry, including classes other tests have added. One of those that
    // offered scenes, actions, its own transport or toggle power would show up in the sets below.
    for (int i = 0; i < largeScrRegistrySize(); ++i) {
        const LargeScrClass& cls = *getLargeScrClass(i);
        auto s = cls.create();
        const QString id = largeScrClassId(cls);
        // A class must offer both saving and loading to be listed; one that offers a single half
        // stays out of the set.
        if (s->supportsSaveScene() && s->supportsLoadScene())
            scenes << id;
        if (s->getActionCount() > 0)
            actions << id;
        if (s->hasOwnTransport())
            ownTransport << id;
        if (s->powerIsToggle())
            toggles << id;
    }
    EXPECT_EQ(scenes, (QSet<QString>{"ChangRui", "WP3", "DMVisionL"}));
    EXPECT_EQ(actions, (QSet<QString>{"Mitsubishi70"}));
    EXPECT_EQ(ownTransport, (QSet<QString>{"BARCO"}));
    // Walls whose one frame switches a panel on and off say so.
    EXPECT_EQ(toggles, (QSet<QString>{"WP", "VTRON06"}));

    auto m70 = findLargeScrClass(QStringLiteral("Mitsubishi70"))->create();
    EXPECT_EQ(m70->getActionInfo(0).caption, QStringLiteral("拼接模式"));
    EXPECT_EQ(m70->getActionInfo(0).imageIndex, 46);
    EXPECT_EQ(m70->getActionInfo(3).caption, QStringLiteral("中控矩阵"));
    EXPECT_EQ(m70->getActionInfo(3).imageIndex, 45);
}

// Walls larger than a protocol's addresses: the setup is told why, and commands for the
// panels beyond the limit are refused instead of reaching other panels.
TEST(PanelCatalogue, PanelsBeyondTheAddressesAreRefused) {
    // One row is a wall size, whether it must be reported as a problem, and one panel whose
    // commands must be refused. Panels are numbered row by row: row 16, column 14 of a 16 by 16
    // Samsung wall is 15 * 16 + 14 = 254, or FE, the whole-wall address.
    const struct {
        const char* id;
        int rows;
        int cols;
        bool problem;
        int row;  // a panel beyond the limit (0: none)
        int col;
    } cases[] = {
        {"ChangRui", 15, 15, false, 0, 0},  // rect pairs by nibbles
        {"ChangRui", 2, 16, true, 1, 16},
        {"MV", 16, 2, true, 16, 1},
        {"Geniusun2", 30, 30, false, 0, 0},  // plain coordinate bytes
        {"Flowvia", 10, 2, true, 10, 1},     // one decimal digit each
        {"DT", 2, 27, true, 2, 27},          // the letters a..z
        {"DeltaCimic", 9, 11, false, 0, 0},
        {"DeltaCimic", 10, 11, true, 10, 11},  // panel 110: two decimal digits
        {"NEC", 11, 16, false, 0, 0},
        {"NEC", 13, 16, true, 13, 1},   // panel 193: 40 + id leaves the byte
        {"Philips", 8, 8, true, 8, 8},  // panel 64: six bits
        {"Philips2", 8, 8, false, 0, 0},
        {"LUMENS", 20, 20, false, 0, 0},
        // FE addresses the whole wall; panel 255 (FF) is addressed, 256 does not fit.
        {"Samsung", 16, 16, true, 16, 14},
        {"Samsung", 16, 16, true, 16, 16},
        {"DET4210", 16, 16, true, 16, 14},
        {"DET4210", 15, 16, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.rows) + "x" +
                     std::to_string(c.cols));
        auto scr = findLargeScrClass(QString::fromLatin1(c.id))->create();
        // The size is set on the object as well as passed to addressProblem: the command builders
        // take a cell's number from the object's own columns, so both must describe the same wall.
        scr->rows = c.rows;
        scr->cols = c.cols;
        // addressProblem answers with a text, and an empty one means that the wall fits.
        EXPECT_EQ(!scr->addressProblem(c.rows, c.cols).isEmpty(), c.problem);
        // A wall that fits has no panel to refuse, so its row ends here and the whole-wall check
        // below is skipped too.
        if (c.row == 0)
            continue;
        // Rect takes left, top, right, bottom, so the column comes first: row 1, column 16 becomes
        // Rect(16, 1, 16, 1).
        const Rect beyond(c.col, c.row, c.col, c.row);
        CmdList open;
        scr->addOpenCmds(beyond, false, open);
        // A refusal leaves one empty part in the list, not an empty list. The count is asserted
        // first because getCmd(0) needs a part to read.
        ASSERT_EQ(open.count(), 1);
        EXPECT_TRUE(open.getCmd(0).isEmpty());
        CmdList input;
        scr->addChannelCmds(c.row, c.col, beyond, static_cast<std::uint8_t>(LC::lcVGA), false,
                            input);
        ASSERT_EQ(input.count(), 1);
        EXPECT_TRUE(input.getCmd(0).isEmpty());
        // The whole wall keeps its own form.
        CmdList wall;
        // With the flag set the rectangle carries no meaning, so an empty one is passed. The wall
        // is the same one whose far panel was just refused: its size must not block the whole-wall
        // command.
        scr->addOpenCmds(Rect(), true, wall);
        EXPECT_FALSE(hex(wall).isEmpty());
    }
}

// Timers that fire when a manual clock is advanced past their due time.
class ManualTimers {
public:
    // Installs a global factory that captures this object, so just one ManualTimers may be in use
    // at a time, and it must exist before a wall asks for its timers.
    ManualTimers() {
        setFollowUpTimerFactory([this] { return std::make_unique<Timer>(*this); });
    }
    // Passes an empty factory so that the lambda holding a pointer to this object is not left
    // behind.
    ~ManualTimers() { setFollowUpTimerFactory({}); }
    qint64 now() const { return now_; }

    // Fires due timers in order of time. Each step picks the earliest active one, moves the clock
    // to its due time and runs it; a timer started by a callback still fires in the same call if
    // it falls due by the end. On equal times the first created wins, since the comparison is
    // strict.
    void advance(qint64 ms) {
        const qint64 end = now_ + ms;
        // Bounded: every timer fires at most once per start.
        for (int guard = 0; guard < 100; ++guard) {
            Timer* next = nullptr;
            for (Timer* t : timers_)
                if (t->active && t->due <= end && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            // The clock is moved before the callback runs, so whatever the callback records
            // carries the due time and not the end of the advance.
            now_ = next->due;
            // Cleared before firing, as a one-shot timer reports itself inactive by then; left
            // set, the loop would pick the same due time again.
            next->active = false;
            next->fire();
        }
        now_ = end;
    }

private:
    // Enters itself in the owner's list and leaves it when destroyed. The list holds plain
    // pointers and owns nothing, so the ManualTimers must outlive its timers.
    struct Timer final : FollowUpTimer {
        explicit Timer(ManualTimers& owner) : owner(owner) { owner.timers_.push_back(this); }
        ~Timer() override { std::erase(owner.timers_, this); }
        // Starting a running timer replaces both its callback and its due time, so the earlier
        // wait is lost, which is how a restart works.
        void start(int ms, std::function<void()> f) override {
            fire = std::move(f);
            due = owner.now_ + ms;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }
        ManualTimers& owner;
        std::function<void()> fire;
        qint64 due = 0;
        bool active = false;
    };
    std::vector<Timer*> timers_;
    qint64 now_ = 0;
};

// One follow-up send: the clock time it happened at, the whole-wall flag and the bytes as hex.
struct Sent {
    qint64 at;
    bool all;
    QString bytes;
};

class FollowUpSends : public PanelTest {
protected:
    // Gives a 4 by 4 wall whose onSend records into the fixture. Only follow-ups arrive there; the
    // commands of the call itself go into the CmdList. The callback captures the fixture, so the
    // wall has to die before it, as a local of the test body does.
    std::unique_ptr<BaseLargeScr> bind(const char* id) {
        auto scr = findLargeScrClass(QString::fromLatin1(id))->create();
        scr->rows = 4;
        scr->cols = 4;
        scr->onSend = [this](const Rect&, bool all, const QByteArray& cmd) {
            sent.push_back({timers.now(), all, hex(cmd)});
        };
        return scr;
    }
    void advance(qint64 ms) { timers.advance(ms); }
    ManualTimers timers;
    std::vector<Sent> sent;
};

// Steps to 4999 and then 5000 to pin the delay from both sides; the further 60000 shows that the
// repeat does not start itself again.
TEST_F(FollowUpSends, Wp3RepeatsAWholeWallPowerOnOnceAfterFiveSeconds) {
    auto wp3 = bind("WP3");
    CmdList list;
    wp3->addOpenCmds({}, true, list);
    advance(4999);
    EXPECT_TRUE(sent.empty());
    advance(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].all);
    EXPECT_EQ(sent[0].bytes, QStringLiteral("D5 11 FF 10 01 AA"));
    advance(60000);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FollowUpSends, Wp3CellPowerOnStartsNothingAndKeepsTheWallRepeat) {
    auto wp3 = bind("WP3");
    CmdList list;
    wp3->addOpenCmds(Rect(2, 2, 2, 2), false, list);
    advance(10000);
    EXPECT_TRUE(sent.empty());
    // A cell's power-on after the wall's: the repeat still carries the whole-wall frame.
    wp3->addOpenCmds({}, true, list);
    // The wall is switched on at 10000 and the cell at 11000, and the clock ends at 16000, past
    // the wall's due time of 15000. One send with the address FF shows that the cell's frame has
    // not taken the place of the wall's.
    advance(1000);
    wp3->addOpenCmds(Rect(2, 2, 2, 2), false, list);
    advance(5000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, QStringLiteral("D5 11 FF 10 01 AA"));
}

TEST_F(FollowUpSends, PowerOffCancelsTheStalePowerOnRepeat) {
    // The clock is not reset between the two classes, so the second starts at 122000; only the
    // waits matter here, and 120000 after the power-off exceeds both the 5000 of WP3 and the 40000
    // of WPDLP. Switching off a single cell is enough to cancel.
    for (const char* id : {"WP3", "WPDLP"}) {
        sent.clear();
        auto scr = bind(id);
        CmdList list;
        scr->addOpenCmds({}, true, list);
        advance(2000);
        scr->addCloseCmds(Rect(1, 1, 1, 1), false, list);
        advance(120000);
        EXPECT_TRUE(sent.empty()) << id;
    }
}

TEST_F(FollowUpSends, WpDlpRefreshesFortySecondsAfterTheLastWallPowerOn) {
    auto wpdlp = bind("WPDLP");
    CmdList list;
    wpdlp->addOpenCmds({}, true, list);
    advance(30000);
    wpdlp->addOpenCmds({}, true, list);  // restarts the wait
    // The second power-on came at 30000, so the refresh is due at 70000 and this step ends at
    // 69999. Had the first wait gone on, a send at 40000 would already be recorded.
    advance(39999);
    EXPECT_TRUE(sent.empty());
    advance(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at, 70000);
    EXPECT_TRUE(sent[0].all);
    EXPECT_EQ(sent[0].bytes, QStringLiteral("F5 B1 11 AA CA 01 00 AE"));
    // A cell's power-on starts no refresh.
    wpdlp->addOpenCmds(Rect(1, 1, 1, 1), false, list);
    advance(100000);
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
