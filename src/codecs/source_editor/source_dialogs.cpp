/*
 * Builds the forms that gather settings for adding or importing decoder sources and hands their
 * values back as plain structs. Each constructor creates its widgets, mostly through the shared
 * helpers at the top, and then wires the OK button. The batch form checks its input when OK is
 * clicked, the source choice accepts at once, and the column mapping keeps OK disabled until the
 * IP field has a column. The widgets themselves hold the entered state, so request(), choice() and
 * result() read them afresh on each call and need the dialog to be alive still.
 */
#include "codecs/source_editor/source_dialogs.h"

#include "codecs/sources/source_texts.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "foundation/ui/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vx::codecs {

namespace {

// With items the first entry is preselected. An empty list leaves the box at index -1, which
// confirm() and result() treat as nothing chosen.
QComboBox* dialogList(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    if (!items.isEmpty())
        c->setCurrentIndex(0);
    return c;
}

// The range has to be set before the value: a new QSpinBox spans 0 to 99 and would clamp a larger
// start value to 99.
QSpinBox* dialogSpin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QLineEdit* dialogEdit(QWidget* parent, const char* name, const QString& text = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A null manager gives an empty list, because the loop condition tests the pointer before it asks
// for the count.
QStringList dialogFactoryNames(const DecSrcFactoryMgr* profiles) {
    QStringList out;
    for (int i = 0; profiles && i < profiles->count(); ++i)
        out << profiles->at(i).factory;
    return out;
}

// The order of both lists is part of the data: the dialogs hand over the chosen index, not the
// text, so UDP is passed on as 1 and D1 as 2. Reordering or inserting entries changes what the
// stored numbers mean.
const QStringList kDialogProtocols{QStringLiteral("Default"), QStringLiteral("UDP"), QStringLiteral("TCP")};
const QStringList kDialogQualities{QStringLiteral("1080P"), QStringLiteral("720P"), QStringLiteral("D1"),
                             QStringLiteral("CIF")};

// Cancel is wired here, while OK is returned through the reference unconnected, because each
// dialog has its own condition for closing. Callers connect it after this call, since their btnOk
// is null until then.
QHBoxLayout* dialogOkCancel(QDialog* d, QPushButton*& ok) {
    ok = new QPushButton(srcText("SDecSrcOk"), d);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(srcText("SDecSrcCancel"), d);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// ---- Batch add ----

BatchAddDialog::BatchAddDialog(const DecSrcFactoryMgr* profiles, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("VXDecSrcBatchAddForm"));
    setWindowTitle(srcText("SDecSrcBatchCaption"));
    cbbFactory = dialogList(this, "cbbFactory", dialogFactoryNames(profiles));
    edtIPStart = dialogEdit(this, "edtIPStart", QStringLiteral("192.168.1.100"));
    edtIPEnd = dialogEdit(this, "edtIPEnd", QStringLiteral("192.168.1.110"));
    sePort = dialogSpin(this, "sePort", 0, 65535, 0);
    cbbProtocol = dialogList(this, "cbbProtocol", kDialogProtocols);
    edtUser = dialogEdit(this, "edtUser");
    edtPassword = dialogEdit(this, "edtPassword");
    // Only the display is masked; request() still reads the plain text.
    edtPassword->setEchoMode(QLineEdit::Password);
    edtNamePrefix = dialogEdit(this, "edtNamePrefix");
    seStartNo = dialogSpin(this, "seStartNo", 0, 1000000, 1);
    cbbQuality = dialogList(this, "cbbQuality", kDialogQualities);
    seChannelStart = dialogSpin(this, "seChannelStart", 0, 255, 1);
    seChannelEnd = dialogSpin(this, "seChannelEnd", 0, 255, 1);
    seSubChannel = dialogSpin(this, "seSubChannel", 0, 255, 0);
    auto* form = new QFormLayout;
    form->addRow(srcText("SDecSrcFactory"), cbbFactory);
    auto* range = new QHBoxLayout;
    range->addWidget(edtIPStart);
    range->addWidget(new QLabel(QStringLiteral("-"), this));
    range->addWidget(edtIPEnd);
    form->addRow(srcText("SDecSrcIPRange"), range);
    form->addRow(srcText("SDecSrcPort"), sePort);
    form->addRow(srcText("SDecSrcProtocol"), cbbProtocol);
    form->addRow(srcText("SDecSrcUser"), edtUser);
    form->addRow(srcText("SDecSrcPassword"), edtPassword);
    form->addRow(srcText("SDecSrcNamePrefix"), edtNamePrefix);
    form->addRow(srcText("SDecSrcStartNo"), seStartNo);
    form->addRow(srcText("SDecSrcQuality"), cbbQuality);
    auto* channels = new QHBoxLayout;
    channels->addWidget(seChannelStart);
    channels->addWidget(new QLabel(QStringLiteral("-"), this));
    channels->addWidget(seChannelEnd);
    form->addRow(srcText("SDecSrcChannel"), channels);
    form->addRow(srcText("SDecSrcSubChannel"), seSubChannel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(dialogOkCancel(this, btnOk));
    connect(btnOk, &QPushButton::clicked, this, &BatchAddDialog::confirm);
}

// Both addresses are checked first, trimmed the same way as in request(), so the text that passes
// is the text handed over. Each failure shows one message and leaves the dialog open with its
// entries intact.
void BatchAddDialog::confirm() {
    if (!acceptsAddress(AddressField::Codec, edtIPStart->text().trimmed()) ||
        !acceptsAddress(AddressField::Codec, edtIPEnd->text().trimmed())) {
        showError(srcText("SDecSrcBadIP"), this);
        return;
    }
    // A list left unchosen is named (a profile list may be empty).
    const std::pair<QComboBox*, const char*> lists[] = {{cbbFactory, "SDecSrcFactory"},
                                                        {cbbProtocol, "SDecSrcProtocol"},
                                                        {cbbQuality, "SDecSrcQuality"}};
    for (const auto& [box, label] : lists) {
        if (box->currentIndex() >= 0)
            continue;
        // The caption doubles as the name in the message, so trailing colons, ASCII or full-width,
        // are taken off first: "Port:" would become "Port".
        QString name = srcText(label);
        while (name.endsWith(u':') || name.endsWith(u'：'))
            name.chop(1);
        showError(QString(srcText("SDecSrcChooseFirst")).replace(QLatin1String("%s"), name), this);
        box->setFocus();
        return;
    }
    accept();
}

// Protocol and quality are list indexes. After confirm() has accepted they are 0 or higher; before
// that, an empty list would give -1. Addresses are trimmed, while the user name, password and name
// prefix are passed on exactly as typed.
BatchAddRequest BatchAddDialog::request() const {
    BatchAddRequest r;
    r.factory = cbbFactory->currentText();
    r.ipStart = edtIPStart->text().trimmed();
    r.ipEnd = edtIPEnd->text().trimmed();
    r.channelStart = seChannelStart->value();
    r.channelEnd = seChannelEnd->value();
    r.subChannel = seSubChannel->value();
    r.port = sePort->value();
    r.protocol = cbbProtocol->currentIndex();
    r.quality = cbbQuality->currentIndex();
    r.userName = edtUser->text();
    r.password = edtPassword->text();
    r.namePrefix = edtNamePrefix->text();
    r.startNo = seStartNo->value();
    return r;
}

// ---- Source choice ----

SourceChoiceDialog::SourceChoiceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VXDecoderSourceDlg"));
    setWindowTitle(srcText("SDecSrcChoiceCaption"));
    auto* group = new QGroupBox(srcText("SDecSrcChoiceGroup"), this);
    rbFile = new QRadioButton(srcText("SDecSrcFromFile"), group);
    rbFile->setObjectName(QStringLiteral("rbFile"));
    rbOnvif = new QRadioButton(srcText("SDecSrcFromOnvif"), group);
    rbOnvif->setObjectName(QStringLiteral("rbOnvif"));
    // Set before the toggled signal is connected below, so this first choice runs no handler and
    // the constructor has to apply the enabled states itself at its end.
    rbFile->setChecked(true);
    auto* label = new QLabel(srcText("SDecSrcXlsLabel"), group);
    label->setObjectName(QStringLiteral("lbxlsfilename"));
    xlspath = dialogEdit(group, "xlspath");
    btnBrowse = new QPushButton(srcText("SDecSrcBrowse"), group);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    auto* g = new QVBoxLayout(group);
    g->addWidget(rbFile);
    g->addWidget(rbOnvif);
    g->addWidget(label);
    auto* path = new QHBoxLayout;
    path->addWidget(xlspath, 1);
    path->addWidget(btnBrowse);
    g->addLayout(path);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(dialogOkCancel(this, btnOk));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // The two radio buttons share one parent and so exclude each other. Listening to rbOnvif alone
    // therefore covers a switch in either direction. The label is a local of the constructor,
    // which is why it is captured and handled here and not in applyChoice().
    connect(rbOnvif, &QRadioButton::toggled, this, [this, label] {
        applyChoice();
        label->setEnabled(rbOnvif->isChecked());
    });
    // Held in a public member and looked up at each click, so a replacement set after construction
    // takes effect.
    chooseXls = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Microsoft office Excel Files(*.xls)"));
    };
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        // An unset function and a cancelled file dialog both give an empty string, and then the
        // path already entered stays.
        const QString f = chooseXls ? chooseXls() : QString();
        if (!f.isEmpty())
            xlspath->setText(f);
    });
    label->setEnabled(false);
    applyChoice();
}

void SourceChoiceDialog::applyChoice() {
    xlspath->setEnabled(rbOnvif->isChecked());
    btnBrowse->setEnabled(rbOnvif->isChecked());
}

// The path is returned even when the file option is chosen, so the caller has to look at the onvif
// flag before using it.
ImportChoice SourceChoiceDialog::choice() const {
    return {rbOnvif->isChecked(), xlspath->text().trimmed()};
}

// ---- Column mapping ----

const QStringList& ImportMappingDialog::fieldKeys() {
    // The position of a key in this list is the shared index for the captions, mappings_ and
    // fixed_. A new key needs a caption at the same place and, if it can have a fixed value, a
    // branch in the constructor's loop.
    static const QStringList keys{QStringLiteral("Factory"),    QStringLiteral("Name"),
                                  QStringLiteral("IP"),         QStringLiteral("Port"),
                                  QStringLiteral("Channel"),    QStringLiteral("SubChannel"),
                                  QStringLiteral("Protocol"),   QStringLiteral("Quality"),
                                  QStringLiteral("UserName"),   QStringLiteral("Password")};
    return keys;
}

ImportMappingDialog::ImportMappingDialog(const QStringList& columns,
                                         const DecSrcFactoryMgr* profiles, QWidget* parent)
    : QDialog(parent), profiles_(profiles) {
    setObjectName(QStringLiteral("VXDecSrcImportForm"));
    setWindowTitle(srcText("SDecSrcMapCaption"));
    // Runs parallel to fieldKeys(): entry 3 is the caption for "Port", entry 9 the one for
    // "Password". Nothing checks the two lengths against each other, so both lists have to be
    // changed together.
    const char* captions[] = {"SDecSrcMapFactory", "SDecSrcMapName", "SDecSrcMapIP",
                              "SDecSrcPort",       "SDecSrcChannel", "SDecSrcSubChannel",
                              "SDecSrcProtocol",   "SDecSrcQuality", "SDecSrcUser",
                              "SDecSrcPassword"};
    auto* grid = new QFormLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(srcText("SDecSrcMapColumn"), this), 1);
    head->addWidget(new QLabel(srcText("SDecSrcMapValue"), this), 1);
    grid->addRow(QString(), head);
    // Channel needs two widgets in one cell, so they sit in a container. The container goes into
    // fixed_, and the spin box is kept separately in seChannel_.
    auto* channelBox = new QWidget(this);
    seChannel_ = dialogSpin(channelBox, "seChannel", 0, 255, 1);
    chkAutoChannel = new QCheckBox(srcText("SDecSrcMapAutoChannel"), channelBox);
    chkAutoChannel->setObjectName(QStringLiteral("chkAutoChannel"));
    chkAutoChannel->setChecked(true);
    auto* ch = new QHBoxLayout(channelBox);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(seChannel_);
    ch->addWidget(chkAutoChannel);
    for (int i = 0; i < fieldKeys().size(); ++i) {
        const QString& key = fieldKeys()[i];
        auto* m = new QComboBox(this);
        m->setObjectName(QStringLiteral("cbbField") + key);
        // Entry 0 stands for "no column", so a file column number n sits at index n + 1, and an
        // index above 0 means the field is mapped.
        m->addItem(srcText("SDecSrcMapNone"));
        m->addItems(columns);
        m->setCurrentIndex(0);
        mappings_.push_back(m);
        QWidget* value = nullptr;
        if (key == QLatin1String("Factory"))
            value = dialogList(this, "cbbFactory", dialogFactoryNames(profiles));
        else if (key == QLatin1String("Name"))
            value = dialogEdit(this, "edtDispName");
        else if (key == QLatin1String("Port"))
            value = dialogSpin(this, "sePort", 0, 65535, 0);
        else if (key == QLatin1String("Channel"))
            value = channelBox;
        else if (key == QLatin1String("SubChannel"))
            value = dialogSpin(this, "seSubChannel", 0, 255, 0);
        else if (key == QLatin1String("Protocol"))
            value = dialogList(this, "cbbProtocol", kDialogProtocols);
        else if (key == QLatin1String("Quality"))
            value = dialogList(this, "cbbQuality", kDialogQualities);
        else if (key == QLatin1String("UserName"))
            value = dialogEdit(this, "edtUser");
        else if (key == QLatin1String("Password"))
            value = dialogEdit(this, "edtPassword");
        // Pushed even when null, as it is for "IP", so that fixed_ keeps the same indexes as
        // mappings_.
        fixed_.push_back(value);
        auto* row = new QHBoxLayout;
        row->addWidget(m, 1);
        if (value)
            row->addWidget(value, 1);
        else
            row->addStretch(1);
        grid->addRow(srcText(captions[i]), row);
        // Connected after the box is filled, because filling it changes the index and refresh()
        // would then use btnOk and mapping boxes that do not exist yet.
        connect(m, &QComboBox::currentIndexChanged, this, &ImportMappingDialog::refresh);
    }
    connect(chkAutoChannel, &QCheckBox::toggled, this, &ImportMappingDialog::refresh);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogOkCancel(this, btnOk));
    // This is the class's own result(), which hides QDialog::result(). It is tested again here, so
    // the dialog accepts only while a mapping can be produced.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (result())
            accept();
    });
    // Sets the first enabled states; this must stay after dialogOkCancel(), which creates btnOk.
    refresh();
}

// Gives null for an unknown key. refresh() and result() use the pointer unchecked, so the keys
// they name have to stay in fieldKeys().
QComboBox* ImportMappingDialog::mapping(const QString& key) const {
    const qsizetype i = fieldKeys().indexOf(key);
    return i < 0 ? nullptr : mappings_[std::size_t(i)];
}

// "Channel" is answered before the lookup because fixed_ holds the container there, and result()
// casts what it gets to a QSpinBox. For "IP" the answer is null.
QWidget* ImportMappingDialog::fixedValue(const QString& key) const {
    if (key == QLatin1String("Channel"))
        return seChannel_;
    const qsizetype i = fieldKeys().indexOf(key);
    return i < 0 ? nullptr : fixed_[std::size_t(i)];
}

// Recomputes every enabled state from the current choices, so it can be called at any time after
// construction. A fixed value is editable only while its field has no column.
void ImportMappingDialog::refresh() {
    btnOk->setEnabled(mapping(QStringLiteral("IP"))->currentIndex() > 0);
    for (std::size_t i = 0; i < mappings_.size(); ++i) {
        const bool unmapped = mappings_[i]->currentIndex() <= 0;
        // The channel container is left enabled, since its spin box and check box follow different
        // conditions below.
        if (fixed_[i] && fieldKeys()[qsizetype(i)] != QLatin1String("Channel"))
            fixed_[i]->setEnabled(unmapped);
    }
    const bool channelUnmapped = mapping(QStringLiteral("Channel"))->currentIndex() <= 0;
    chkAutoChannel->setEnabled(channelUnmapped);
    // The number is open only when no column supplies the channel and automatic numbering is off.
    // At the start the box is checked, so the number is disabled although Channel is unmapped.
    seChannel_->setEnabled(channelUnmapped && !chkAutoChannel->isChecked());
}

std::optional<CsvMapping> ImportMappingDialog::result() const {
    if (mapping(QStringLiteral("IP"))->currentIndex() <= 0)
        return std::nullopt;
    CsvMapping m;
    for (std::size_t i = 0; i < mappings_.size(); ++i) {
        // Each mapped field becomes one "key=column" text: IP set to a column titled Address gives
        // "IP=Address". Unmapped fields add no pair.
        if (mappings_[i]->currentIndex() > 0)
            m.pairs << fieldKeys()[qsizetype(i)] + u'=' + mappings_[i]->currentText();
    }
    // The unchecked casts here and below rely on the widget type the constructor created for each
    // key; changing a type there means changing it here too.
    const auto combo = [this](const char* key) {
        return static_cast<QComboBox*>(fixedValue(QString::fromLatin1(key)));
    };
    const auto spinOf = [this](const char* key) {
        return static_cast<QSpinBox*>(fixedValue(QString::fromLatin1(key)));
    };
    // The template takes the fixed values of mapped fields as well, since disabled widgets still
    // hold a value. It sets no address, because "IP" has no fixed widget.
    DecSource& t = m.templateSource;
    t.setDispName(static_cast<QLineEdit*>(fixedValue(QStringLiteral("Name")))->text().trimmed());
    // Looked up again by name at this moment, so the profile manager has to outlive the dialog. No
    // manager or an empty list gives a null factory.
    t.factory = profiles_ && combo("Factory")->currentIndex() >= 0
                    ? profiles_->findByName(combo("Factory")->currentText())
                    : nullptr;
    t.port = spinOf("Port")->value();
    t.channel = spinOf("Channel")->value();
    t.subChannel = spinOf("SubChannel")->value();
    // Turns the -1 of a box without a selection into entry 0.
    t.protocol = std::max(0, combo("Protocol")->currentIndex());
    t.quality = std::max(0, combo("Quality")->currentIndex());
    t.userName = static_cast<QLineEdit*>(fixedValue(QStringLiteral("UserName")))->text().trimmed();
    t.password = static_cast<QLineEdit*>(fixedValue(QStringLiteral("Password")))->text().trimmed();
    m.autoChannel = chkAutoChannel->isChecked();
    return m;
}

}  // namespace vx::codecs
