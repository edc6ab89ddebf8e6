/*
 * Three dialogs read and set one channel of a box: its video stream, its on-screen text and its
 * multicast address. They share one pattern: the first show starts load(), whose job talks to the
 * box through a DecoderHelper in a BoxWorker, and a second lambda puts the answer into the fields.
 * send() checks the fields, copies them into a job and closes the dialog only when the box answers
 * 0; otherwise it stays open for another try. The signals loaded and sent report how each exchange
 * ended. The limits and choices the dialogs depend on are plain functions that need no widgets.
 */
#include "codecs/boxes/stream_dialogs.h"

#include "codecs/boxes/box_info.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_texts.h"
#include "foundation/ui/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace vx::codecs {
namespace {

// The on-screen text's X and Y are pixels of this preview and go to the box unscaled.
constexpr int kPreviewWidth = 352;
constexpr int kPreviewHeight = 288;

QString sCap(const char* form, const char* control) {
    // Builds keys such as "TVideoParamDlg.btn2.Caption". The temporary array lives until boxText
    // returns, so the pointer into it stays valid for the call.
    return boxText(QByteArray(form).append('.').append(control).append(".Caption").constData());
}

QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Needs an exact match. A text that is not in the list leaves the selection as it is.
void selectText(QComboBox* c, const QString& text) {
    const int at = c->findText(text);
    if (at >= 0)
        c->setCurrentIndex(at);
}

// OK and Cancel along the bottom of a dialog.
QHBoxLayout* okCancel(QDialog* d, const char* form, QPushButton** ok) {
    *ok = new QPushButton(sCap(form, "btn2"), d);
    (*ok)->setObjectName(QStringLiteral("btn2"));
    (*ok)->setDefault(true);
    // Cancel is wired up here, whereas OK goes back to the caller unconnected: it must not close
    // the dialog before the box has accepted the values.
    auto* cancel = new QPushButton(sCap(form, "btn3"), d);
    cancel->setObjectName(QStringLiteral("btn3"));
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(cancel);
    return row;
}

// Values are 0xRRGGBB. QColor's constructor from QRgb ignores the top byte, so the colours come
// out opaque although it is zero here.
const std::pair<const char*, QRgb> kOsdColors[] = {
    {"Black", 0x000000}, {"White", 0xFFFFFF}, {"Red", 0xFF0000},    {"Lime", 0x00FF00},
    {"Blue", 0x0000FF},  {"Yellow", 0xFFFF00}, {"Aqua", 0x00FFFF},  {"Fuchsia", 0xFF00FF},
    {"Gray", 0x808080},  {"Silver", 0xC0C0C0}, {"Maroon", 0x800000}, {"Green", 0x008000},
    {"Navy", 0x000080},  {"Olive", 0x808000},  {"Purple", 0x800080}, {"Teal", 0x008080},
};

}  // namespace

// ---- Video stream parameters ----

QList<std::pair<QString, int>> videoImageSizes(int streamId, int deviceType) {
    // The number in each pair is the code exchanged with the box as ImageSize; the dialog keeps it
    // as item data beside the text.
    if (streamId == 0 && deviceType != kIpCvbs16DeviceType)
        return {{QStringLiteral("1280*720"), 20}, {QStringLiteral("1920*1080"), 22}};
    return {{QStringLiteral("CIF"), 2}, {QStringLiteral("D1"), 4}};
}

// The lists depend on both stream and device. Stream 1 gets steps of 256, up to 4096 for kind 3
// and 1024 for others; any other stream gets steps of 1024, up to 40960 or 12288. A device of kind
// 2 with the CVBS type has short fixed lists instead. editable may be null.
QList<int> videoBitRates(int streamId, int deviceKind, int deviceType, bool* editable) {
    QList<int> out;
    bool canEdit = true;
    const bool cvbs = deviceKind == 2 && deviceType == kIpCvbs16DeviceType;
    if (streamId == 1) {
        if (cvbs)
            out = {128, 256, 512};
        else
            for (int i = 1; i <= (deviceKind == 3 ? 16 : 4); ++i)
                out << 256 * i;
    } else {
        if (cvbs) {
            out = {512, 1024, 2048, 3072, 4096};
            // The only case in which the bit-rate box is disabled; its values are still filled in,
            // so there is one to send.
            canEdit = false;
        } else {
            for (int i = 1; i <= (deviceKind == 3 ? 40 : 12); ++i)
                out << 1024 * i;
        }
    }
    if (editable)
        *editable = canEdit;
    return out;
}

int videoMaxFrameRate(int maxFrameRate, int encodeMode, int streamId, int deviceKind) {
    // A limit reported by the box wins. Without one, encode mode 1 gives 10 and other modes 30,
    // but stream 0 of a kind 2 device has 30 in either mode.
    if (maxFrameRate > 0)
        return maxFrameRate;
    if (streamId == 0 && deviceKind == 2)
        return 30;
    return encodeMode == 1 ? 10 : 30;
}

VideoParamDlg::VideoParamDlg(const QString& ip, int chnId, int deviceKind, int deviceType,
                             BoxEnv env, QWidget* parent)
    : QDialog(parent), chnId_(chnId), deviceKind_(deviceKind), deviceType_(deviceType) {
    setObjectName(QStringLiteral("VideoParamDlg"));
    setWindowTitle(sCap("TVideoParamDlg", "Form") + QStringLiteral("- [%1]").arg(ip));
    target_.ip = ip;
    // A child of the dialog, so it is destroyed with it.
    worker_ = new BoxWorker(std::move(env), this);
    const char* f = "TVideoParamDlg";
    cbbStreamId = combo(this, "cbbStreamId");
    // The order matters: the index is the stream id sent to the box, 0 for main and 1 for sub. The
    // encode mode, bit-rate type and profile lists work the same way.
    cbbStreamId->addItems({sCap(f, "itemMain"), sCap(f, "itemSub")});
    cbb_EncodeMode = combo(this, "cbb_EncodeMode");
    cbb_EncodeMode->addItems({QStringLiteral("H264"), QStringLiteral("MJPEG")});
    cbbImageSize = combo(this, "cbbImageSize");
    cbbBitRate = combo(this, "cbbBitRate");
    cbbBitRateType = combo(this, "cbbBitRateType");
    cbbBitRateType->addItems({sCap(f, "itemCbr"), sCap(f, "itemVbr")});
    cbbFrameRate = combo(this, "cbbFrameRate");
    cbbFrameNum = combo(this, "cbbFrameNum");
    for (int i = 10; i <= 100; ++i)
        cbbFrameNum->addItem(QString::number(i));
    cbbFrameNum->setCurrentIndex(0);
    cxtrckbr1 = new QSlider(Qt::Horizontal, this);
    cxtrckbr1->setObjectName(QStringLiteral("cxtrckbr1"));
    // The value goes to the box as PicQuality; 0 lies at the end labelled with lblHigh and 5 at
    // the one with lblLow.
    cxtrckbr1->setRange(0, 5);
    cbbProfile = combo(this, "cbbProfile");
    cbbProfile->addItems({QStringLiteral("BASE"), QStringLiteral("MAIN"), QStringLiteral("HIGH")});
    auto* quality = new QHBoxLayout;
    quality->addWidget(new QLabel(sCap(f, "lblHigh"), this));
    quality->addWidget(cxtrckbr1, 1);
    quality->addWidget(new QLabel(sCap(f, "lblLow"), this));
    auto* form = new QFormLayout;
    form->addRow(sCap(f, "lblStream"), cbbStreamId);
    form->addRow(sCap(f, "lblEncodeMode"), cbb_EncodeMode);
    form->addRow(sCap(f, "lblImageSize"), cbbImageSize);
    form->addRow(sCap(f, "lblBitRate"), cbbBitRate);
    form->addRow(sCap(f, "lblBitRateType"), cbbBitRateType);
    form->addRow(sCap(f, "lblFrameRate"), cbbFrameRate);
    form->addRow(sCap(f, "lblFrameNum"), cbbFrameNum);
    form->addRow(sCap(f, "lblQuality"), quality);
    form->addRow(sCap(f, "lblProfile"), cbbProfile);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, f, &ok));
    // Gives the three dependent lists usable entries before the box has answered.
    fillLists(0, 0, 0);
    connect(ok, &QPushButton::clicked, this, &VideoParamDlg::send);
    // Connected after the items were added: the first item moves the index from -1 to 0, which
    // would already start a load. filling_ blocks the changes that fill() makes itself.
    connect(cbbStreamId, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0)
            load(index);
    });
    connect(cbb_EncodeMode, &QComboBox::currentIndexChanged, this, [this](int mode) {
        // The I-frame interval and the profile apply to H264 (index 0) only, and kind 3 devices
        // have no choice of profile.
        cbbFrameNum->setEnabled(mode == 0);
        cbbProfile->setEnabled(mode == 0 && deviceKind_ != 3);
    });
    connect(worker_, &BoxWorker::busyChanged, ok, [ok](bool busy) { ok->setEnabled(!busy); });
}

void VideoParamDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for instance after being minimized; loading again
    // would overwrite what the operator has typed.
    if (!loadedOnce_) {
        loadedOnce_ = true;
        load(0);
    }
}

// Clearing drops the selections, and the first entry added becomes the current one. Whoever calls
// this has to select the real values afterwards.
void VideoParamDlg::fillLists(int streamId, int encodeMode, int maxFrameRate) {
    cbbImageSize->clear();
    // The code stored with each text is what fill() searches for and current() sends.
    for (const auto& [text, code] : videoImageSizes(streamId, deviceType_))
        cbbImageSize->addItem(text, code);
    cbbBitRate->clear();
    bool editable = true;
    for (int rate : videoBitRates(streamId, deviceKind_, deviceType_, &editable))
        cbbBitRate->addItem(QString::number(rate));
    cbbBitRate->setEnabled(editable);
    cbbFrameRate->clear();
    const int max = videoMaxFrameRate(maxFrameRate, encodeMode, streamId, deviceKind_);
    for (int i = 1; i <= max; ++i)
        cbbFrameRate->addItem(QString::number(i));
}

void VideoParamDlg::load(int streamId) {
    struct Read {
        int count = 0;
        QJsonArray list;
        QString error;
    };
    const int chn = chnId_;
    // Held until the answer is handled, so that changing the stream meanwhile does not start a
    // second load.
    filling_ = true;
    worker_->run(
        target_,
        [chn, streamId](DecoderHelper& d) {
            Read r;
            r.count = d.getVideoParam({chn}, streamId, r.list);
            r.error = d.lastError();
            return r;
        },
        [this, streamId](const Read& r) {
            // No entry at all counts as a failure here, just like a negative count. filling_ must
            // be released on this path as well, or the stream box would no longer load anything.
            if (r.count <= 0) {
                filling_ = false;
                showInformation(r.error.isEmpty() ? boxText("SBoxCommandFailed") : r.error, this);
                Q_EMIT loaded(false);
                return;
            }
            fill(r.list, streamId);
            Q_EMIT loaded(true);
        });
}

// Shows the entries of the answer in turn, so with several the last one remains.
void VideoParamDlg::fill(const QJsonArray& list, int streamId) {
    filling_ = true;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        // An entry without StreamId is taken to belong to the stream that was asked for.
        const int stream = o.value(QStringLiteral("StreamId")).toInt(streamId);
        cbbStreamId->setCurrentIndex(stream);
        const int mode = o.value(QStringLiteral("EncodeMode")).toInt();
        cbb_EncodeMode->setCurrentIndex(mode);
        // Has to come before the selections below, because it rebuilds the lists they search.
        // Stream and mode decide which entries exist.
        fillLists(stream, mode, o.value(QStringLiteral("MaxFrameRate")).toInt());
        const int size = o.value(QStringLiteral("ImageSize")).toInt();
        const int sizeAt = cbbImageSize->findData(size);
        // A code that is not offered for this stream leaves the first size selected.
        if (sizeAt >= 0)
            cbbImageSize->setCurrentIndex(sizeAt);
        selectText(cbbBitRate, QString::number(o.value(QStringLiteral("BitRate")).toInt()));
        selectText(cbbFrameRate, QString::number(o.value(QStringLiteral("FrameRate")).toInt()));
        selectText(cbbFrameNum,
                   QString::number(o.value(QStringLiteral("IFrameInterval")).toInt()));
        // The slider limits the value to its range of 0 to 5.
        cxtrckbr1->setValue(o.value(QStringLiteral("PicQuality")).toInt());
        cbbBitRateType->setCurrentIndex(o.value(QStringLiteral("BitRateType")).toInt());
        cbbProfile->setCurrentIndex(o.value(QStringLiteral("Profile")).toInt());
        // Repeats the mode handler's rule, since currentIndexChanged is silent when the box
        // reports the mode already shown.
        cbbFrameNum->setEnabled(mode != 1);
        cbbProfile->setEnabled(mode != 1 && deviceKind_ != 3);
    }
    filling_ = false;
}

// Reads the fields as they stand. Indexes serve as codes, the numeric lists are parsed from their
// text, and the image size comes from the item data.
VideoParam VideoParamDlg::current() const {
    VideoParam p;
    p.chnId = chnId_;
    p.streamId = cbbStreamId->currentIndex();
    p.encodeMode = cbb_EncodeMode->currentIndex();
    p.picQuality = cxtrckbr1->value();
    p.bitRate = cbbBitRate->currentText().toInt();
    p.bitRateType = cbbBitRateType->currentIndex();
    p.frameRate = cbbFrameRate->currentText().toInt();
    p.imageSize = cbbImageSize->currentData().toInt();
    p.iFrameInterval = cbbFrameNum->currentText().toInt();
    p.profile = cbbProfile->currentIndex();
    return p;
}

void VideoParamDlg::send() {
    if (worker_->busy())
        return;
    // An index of -1 would be sent as a code, so the first list without a selection gets the focus
    // and nothing is sent.
    for (QComboBox* c : {cbbStreamId, cbbImageSize, cbb_EncodeMode, cbbBitRate,
                         cbbBitRateType, cbbFrameRate, cbbFrameNum, cbbProfile}) {
        if (c->currentIndex() < 0) {
            c->setFocus();
            return;
        }
    }
    struct Sent {
        int code = -1;
        QList<int> errors;
    };
    // Taken before the job starts, so later edits in the dialog do not change what is sent.
    const VideoParam p = current();
    worker_->run(
        target_,
        [p](DecoderHelper& d) {
            Sent s;
            int count = 0;
            s.code = d.setVideoParam({p}, count, s.errors);
            return s;
        },
        [this](const Sent& s) {
            if (s.code == 0) {
                showInformation(boxText("SBoxDone"), this);
                Q_EMIT sent(0);
                accept();
                return;
            }
            // With code -1 the box may have listed separate errors, and each gets its own message.
            // In other cases the code itself is turned into text.
            if (s.code == -1 && !s.errors.isEmpty()) {
                for (int e : s.errors)
                    showError(decoderErrorText(e), this);
            } else {
                showInformation(boxResultText(s.code), this);
            }
            Q_EMIT sent(s.code);
        });
}

// ---- On-screen text ----

int clampOsdOffset(int offset, int extent, int labelSize) {
    // std::clamp needs a lower bound no greater than the upper one, hence the inner max. With a
    // width of 352 and a label of 40, offset 340 becomes 312; a label of 400 always sits at 0.
    return std::clamp(offset, 0, std::max(0, extent - labelSize));
}

OsdParamDlg::OsdParamDlg(const QString& ip, int chnId, BoxEnv env, QWidget* parent)
    : QDialog(parent), chnId_(chnId) {
    setObjectName(QStringLiteral("VideoOSDParamDlg"));
    const char* f = "TVideoOSDParamDlg";
    setWindowTitle(sCap(f, "Form") + QStringLiteral("- [%1]").arg(ip));
    target_.ip = ip;
    worker_ = new BoxWorker(std::move(env), this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("img1"));
    frame->setFixedSize(kPreviewWidth, kPreviewHeight);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("QFrame#img1 { background: #5a6e82; }"));
    img1 = frame;
    // A child of the frame, so its position is already the offset within the preview.
    lbl_Move = new QLabel(QStringLiteral("CH"), frame);
    lbl_Move->setObjectName(QStringLiteral("lbl_Move"));
    lbl_Move->setCursor(Qt::PointingHandCursor);
    lbl_Move->adjustSize();
    // Lets the dialog handle dragging in eventFilter() without a label class of its own.
    lbl_Move->installEventFilter(this);
    cxtxtdt1 = new QLineEdit(this);
    cxtxtdt1->setMaxLength(64);
    cxccbOsdColor = combo(this, "cxccbOsdColor");
    for (const auto& [name, rgb] : kOsdColors)
        cxccbOsdColor->addItem(QString::fromLatin1(name), QColor(rgb));
    // Allows an empty field while typing and rules out a minus sign. The upper limit is applied by
    // placeLabel().
    const QRegularExpression digits(QStringLiteral("[0-9]{0,4}"));
    edtX = new QLineEdit(this);
    edtX->setObjectName(QStringLiteral("edtX"));
    edtX->setValidator(new QRegularExpressionValidator(digits, edtX));
    edtY = new QLineEdit(this);
    edtY->setObjectName(QStringLiteral("edtY"));
    edtY->setValidator(new QRegularExpressionValidator(digits, edtY));
    cbbShowAble = new QCheckBox(sCap(f, "cbbShowAble"), this);
    auto* pos = new QHBoxLayout;
    pos->addWidget(edtX);
    pos->addWidget(edtY);
    auto* form = new QFormLayout;
    form->addRow(sCap(f, "lblName"), cxtxtdt1);
    form->addRow(sCap(f, "lblColor"), cxccbOsdColor);
    form->addRow(sCap(f, "lblPos"), pos);
    form->addRow(QString(), cbbShowAble);
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, f, &ok));
    connect(ok, &QPushButton::clicked, this, &OsdParamDlg::send);
    connect(cxtxtdt1, &QLineEdit::textChanged, this, [this](const QString& t) {
        // A blank keeps the label from shrinking to nothing, so it can still be grabbed when the
        // name is empty.
        lbl_Move->setText(t.isEmpty() ? QStringLiteral(" ") : t);
        lbl_Move->adjustSize();
    });
    connect(cxccbOsdColor, &QComboBox::currentIndexChanged, this, [this] {
        setColor(cxccbOsdColor->currentData().value<QColor>());
    });
    // Runs when editing ends, not at each key, because placeLabel() writes the limited numbers
    // back. With a label 30 wide, 400 in X turns into 322. If either field is not a number, the
    // label stays.
    const auto typed = [this] {
        bool okX = false, okY = false;
        const int x = edtX->text().toInt(&okX), y = edtY->text().toInt(&okY);
        if (okX && okY)
            placeLabel(x, y);
    };
    connect(edtX, &QLineEdit::editingFinished, this, typed);
    connect(edtY, &QLineEdit::editingFinished, this, typed);
    connect(cbbShowAble, &QCheckBox::toggled, this, &OsdParamDlg::enableFields);
    connect(worker_, &BoxWorker::busyChanged, ok, [ok](bool busy) { ok->setEnabled(!busy); });
}

void OsdParamDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loadedOnce_) {
        loadedOnce_ = true;
        load();
    }
}

void OsdParamDlg::setColor(const QColor& c) {
    QPalette p = lbl_Move->palette();
    // QLabel draws its text in the WindowText colour.
    p.setColor(QPalette::WindowText, c);
    lbl_Move->setPalette(p);
}

void OsdParamDlg::enableFields(bool on) {
    // The check box is left out, so that the text can be switched on again.
    for (QWidget* w : std::initializer_list<QWidget*>{cxtxtdt1, cxccbOsdColor, edtX, edtY})
        w->setEnabled(on);
}

// The one place that moves the label, used by typing, dragging and loading, so label and fields
// agree. setText() does not emit editingFinished, so this does not call itself.
void OsdParamDlg::placeLabel(int x, int y) {
    const int left = clampOsdOffset(x, kPreviewWidth, lbl_Move->width());
    const int top = clampOsdOffset(y, kPreviewHeight, lbl_Move->height());
    lbl_Move->move(left, top);
    edtX->setText(QString::number(left));
    edtY->setText(QString::number(top));
}

bool OsdParamDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbl_Move) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            // Remembers the point inside the label where it was grabbed.
            if (m->button() == Qt::LeftButton)
                dragFrom_ = m->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->buttons() & Qt::LeftButton) {
                // The mouse position is relative to the label. Grabbed at 5 and now at 12, a label
                // at 100 moves to 107, after which the cursor is at 5 in it again.
                const QPoint to = lbl_Move->pos() + m->position().toPoint() - dragFrom_;
                placeLabel(to.x(), to.y());
            }
        }
    }
    // The events are watched, not consumed; the label still receives them.
    return QDialog::eventFilter(watched, event);
}

void OsdParamDlg::load() {
    struct Read {
        int count = -1;
        QJsonArray list;
        QString error;
    };
    const int chn = chnId_;
    worker_->run(
        target_,
        [chn](DecoderHelper& d) {
            Read r;
            r.count = d.getOsd({chn}, r.list);
            r.error = d.lastError();
            return r;
        },
        [this](const Read& r) {
            // Only a negative count is a failure. An empty answer keeps the fields as they are and
            // still reports loaded(true).
            if (r.count < 0) {
                showInformation(r.error.isEmpty() ? boxText("SBoxCommandFailed") : r.error, this);
                Q_EMIT loaded(false);
                return;
            }
            for (const QJsonValue& v : r.list) {
                const QJsonObject o = v.toObject();
                cxtxtdt1->setText(o.value(QStringLiteral("ChnName")).toString());
                // The colour may arrive as a JSON number or as a string. Going through qint64
                // writes white as 16777215, where formatting the double would give 1.67772e+07.
                const QJsonValue c = o.value(QStringLiteral("OsdColor"));
                const QString colorText =
                    c.isDouble() ? QString::number(qint64(c.toDouble())) : c.toString();
                // A value that does not parse, or one flagged noVideo, leaves the colour
                // unchanged.
                if (const auto color = parseBoxColor(colorText); color && !color->noVideo) {
                    int at = cxccbOsdColor->findData(color->color);
                    // A colour outside the named ones gets an entry of its own, such as "#123456";
                    // sending then returns the same colour instead of a near one.
                    if (at < 0) {
                        cxccbOsdColor->addItem(color->color.name().toUpper(), color->color);
                        at = cxccbOsdColor->count() - 1;
                    }
                    cxccbOsdColor->setCurrentIndex(at);
                    // Needed besides the line above: when the index does not change, for example
                    // with Black at the start, the handler does not run and the label would keep
                    // its old colour.
                    setColor(color->color);
                }
                // Comes after the name, because the label's width decides how far right it may go.
                placeLabel(o.value(QStringLiteral("PositionX")).toInt(),
                           o.value(QStringLiteral("PositionY")).toInt());
                const int show = o.value(QStringLiteral("ShowAble")).toInt(-1);
                // A missing or different value leaves the check box alone. The fields are switched
                // directly, as toggled is not emitted when the state stays the same.
                if (show == 0 || show == 1) {
                    cbbShowAble->setChecked(show == 1);
                    enableFields(show == 1);
                }
            }
            Q_EMIT loaded(true);
        });
}

void OsdParamDlg::send() {
    if (worker_->busy())
        return;
    bool okX = false, okY = false;
    const int x = edtX->text().trimmed().toInt(&okX);
    const int y = edtY->text().trimmed().toInt(&okY);
    // Both coordinates are required, even when the text is switched off. The focus goes to X first
    // if both are unusable.
    if (!okX || !okY) {
        showInformation(boxText("SBoxOsdNoPosition"), this);
        (okX ? edtY : edtX)->setFocus();
        return;
    }
    const QColor c = cxccbOsdColor->currentData().value<QColor>();
    // Sent as the decimal form of 0xRRGGBB: yellow, 0xFFFF00, becomes "16776960".
    const QString color = QString::number((qint64(c.red()) << 16) | (c.green() << 8) | c.blue());
    const QString name = cxtxtdt1->text().trimmed();
    const int show = cbbShowAble->isChecked() ? 1 : 0;
    const int chn = chnId_;
    worker_->run(
        target_,
        [chn, name, color, x, y, show](DecoderHelper& d) {
            return d.setOsd(chn, name, color, x, y, show);
        },
        [this](int code) {
            if (code == 0) {
                showInformation(boxText("SBoxDone"), this);
                Q_EMIT sent(0);
                accept();
                return;
            }
            showInformation(boxResultText(code), this);
            Q_EMIT sent(code);
        });
}

// ---- Multicast ----

QString multicastRefusal(const QString& address, const QString& port) {
    // Returns the message for the first rule that is broken, or an empty string when address and
    // port can be used.
    if (!isUsableAddress(address))
        return boxText("SBoxBadIp");
    const int first = address.trimmed().section(u'.', 0, 0).toInt();
    if (first < 224 || first > 239)
        return boxText("SBoxMulticastRange");
    if (port.trimmed().isEmpty())
        return boxText("SBoxEmptyInput");
    bool ok = false;
    const int p = port.trimmed().toInt(&ok);
    // The input field accepts numbers up to 99999; the real port range is enforced here.
    if (!ok || p < 1 || p > 65535)
        return boxText("SBoxBadPort");
    return QString();
}

MultiCastDlg::MultiCastDlg(const BoxTarget& target, int chnId, BoxEnv env, QWidget* parent)
    : QDialog(parent), chnId_(chnId), target_(target) {
    setObjectName(QStringLiteral("MultiCastAddrDlg"));
    const char* f = "TMultiCastAddrDlg";
    setWindowTitle(sCap(f, "Form") + QStringLiteral("- Channel:%1").arg(chnId));
    worker_ = new BoxWorker(std::move(env), this);
    cbbStreamId = combo(this, "cbbStreamId");
    // Uses the captions of the video dialog, so the streams have the same names in both.
    cbbStreamId->addItems({sCap("TVideoParamDlg", "itemMain"), sCap("TVideoParamDlg", "itemSub")});
    mskedt_ip = new QLineEdit(this);
    mskedt_ip->setObjectName(QStringLiteral("mskedt_ip"));
    // Checks the shape only, four groups of one to three digits; the range is left to
    // multicastRefusal().
    mskedt_ip->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}")), mskedt_ip));
    mskedt_ip->setPlaceholderText(QStringLiteral("224.0.0.0~239.255.255.255"));
    edt_port = new QLineEdit(this);
    edt_port->setObjectName(QStringLiteral("edt_port"));
    edt_port->setValidator(new QIntValidator(0, 99999, edt_port));
    cbb_Enable = new QCheckBox(sCap(f, "cbb_Enable"), this);
    auto* form = new QFormLayout;
    form->addRow(sCap(f, "lblStream"), cbbStreamId);
    form->addRow(sCap(f, "lblAddress"), mskedt_ip);
    form->addRow(QString(), new QLabel(QStringLiteral("224.0.0.0~239.255.255.255"), this));
    form->addRow(sCap(f, "lblPort"), edt_port);
    form->addRow(QString(), cbb_Enable);
    auto* ok = new QPushButton(sCap(f, "btnOk"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(sCap(f, "btnCancel"), this);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &MultiCastDlg::send);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes only from the operator's choice, not from setCurrentIndex(), so load() can
    // set the stream without starting itself again. That is why there is no filling_ flag here.
    connect(cbbStreamId, &QComboBox::activated, this, [this](int index) { load(index); });
    connect(worker_, &BoxWorker::busyChanged, ok, [ok](bool busy) { ok->setEnabled(!busy); });
}

void MultiCastDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loadedOnce_) {
        loadedOnce_ = true;
        load(0);
    }
}

void MultiCastDlg::load(int streamId) {
    struct Read {
        int count = -1;
        QJsonArray list;
    };
    const int chn = chnId_;
    worker_->run(
        target_,
        [chn, streamId](DecoderHelper& d) {
            Read r;
            r.count = d.getMultiCast({chn}, streamId, r.list);
            return r;
        },
        [this](const Read& r) {
            // An empty answer leaves the fields alone and shows no message; loaded(false) is its
            // only sign.
            for (const QJsonValue& v : r.list) {
                const QJsonObject o = v.toObject();
                mskedt_ip->setText(o.value(QStringLiteral("MultiCastAddr")).toString());
                cbbStreamId->setCurrentIndex(o.value(QStringLiteral("StreamId")).toInt());
                edt_port->setText(QString::number(o.value(QStringLiteral("Port")).toInt()));
                const int enable = o.value(QStringLiteral("Enable")).toInt(-1);
                if (enable == 0 || enable == 1)
                    cbb_Enable->setChecked(enable == 1);
            }
            Q_EMIT loaded(r.count > 0);
        });
}

void MultiCastDlg::send() {
    if (worker_->busy())
        return;
    MultiCastEntry e;
    e.chnId = chnId_;
    e.streamId = cbbStreamId->currentIndex();
    e.enable = cbb_Enable->isChecked();
    // Address and port are checked and filled in only for switching multicast on. Switching it off
    // works with empty fields, and the entry then keeps its defaults for both.
    if (e.enable) {
        if (const QString why = multicastRefusal(mskedt_ip->text(), edt_port->text());
            !why.isEmpty()) {
            showInformation(why, this);
            (isUsableAddress(mskedt_ip->text()) ? edt_port : mskedt_ip)->setFocus();
            return;
        }
        e.addr = mskedt_ip->text().trimmed();
        e.port = edt_port->text().trimmed().toInt();
    }
    worker_->run(
        target_, [e](DecoderHelper& d) { return d.setMultiCast({e}); },
        [this](int code) {
            if (code == 0) {
                showInformation(boxText("SBoxOpDone"), this);
                Q_EMIT sent(0);
                accept();
                return;
            }
            // -1 is the general failure without further detail; other codes have a text of their
            // own.
            showInformation(code == -1 ? boxText("SBoxOpFailed") : decoderErrorText(code), this);
            Q_EMIT sent(code);
        });
}

bool showVideoParamDlg(const QString& ip, int chnId, int deviceKind, int deviceType,
                       const BoxEnv& env, const BoxDialogHooks& hooks, QWidget* parent) {
    VideoParamDlg d(ip, chnId, deviceKind, deviceType, env, parent);
    // accept() is called only after the box has answered 0, so true means that the values were
    // taken. The hook decides how the dialog is run; the dialog itself ends with this function.
    // The two functions below work the same way.
    return hooks.run(d) == QDialog::Accepted;
}

bool showOsdParamDlg(const QString& ip, int chnId, const BoxEnv& env, const BoxDialogHooks& hooks,
                     QWidget* parent) {
    OsdParamDlg d(ip, chnId, env, parent);
    return hooks.run(d) == QDialog::Accepted;
}

bool showMultiCastDlg(const BoxTarget& target, int chnId, const BoxEnv& env,
                      const BoxDialogHooks& hooks, QWidget* parent) {
    MultiCastDlg d(target, chnId, env, parent);
    return hooks.run(d) == QDialog::Accepted;
}

}  // namespace vx::codecs
