/*
 * Keeps a size slider, a refresh rate box and the add, delete and advanced buttons in step with
 * the resolution list of one group. Slider position i stands for names[i], and the size label and
 * the rate text together are the key for looking up a timing. fill comes first, as it sets the
 * current timing that chosen falls back to. After an edit or a deletion refillNames rebuilds the
 * list and restores the selection as far as it can.
 */
#include "settings/resolution_controls.h"

#include "settings/ctrlset_texts.h"
#include "settings/resolution_edit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

namespace vx {

namespace {

// 1920 by 1080 gives "1920*1080"; fill looks for this text among the listed names and adds it when
// it is absent.
QString resolutionSizeName(const Resulation& r) {
    return QStringLiteral("%1*%2").arg(r.deLength).arg(r.deHeight);
}

// Drops the RB mark in upper or lower case, so a rate of "60RB" reads "60Hz" after the size.
QString lastModeText(const QString& name, const QString& vsync) {
    QString rate = vsync;
    rate.remove(QStringLiteral("RB"), Qt::CaseInsensitive);
    return name + QStringLiteral("  ") + rate + QStringLiteral("Hz");
}

}  // namespace

QStringList resolutionNames(const ResolutionFiles& files, int group) {
    std::vector<ResolutionListEntry> list;
    files.getResolutionList(group, list, false);
    QStringList names;
    for (const ResolutionListEntry& e : list)
        names << e.name;
    return names;
}

QStringList refreshRates(const ResolutionFiles& files, int group, const QString& name) {
    QStringList rates;
    files.getRefreshRates(group, name, rates);
    return rates;
}

std::optional<Resulation> findTiming(const ResolutionFiles& files, int group, const QString& name,
                                     const QString& vsync) {
    Resulation r;
    if (!files.findResolution(group, name, vsync, false, false, r))
        return std::nullopt;
    return r;
}

// The RB mark goes into the rate text before storing, so "60" is added as "60RB"; the caller's
// timing is changed too. An entry that cannot be added is updated instead.
void storeReadTiming(ResolutionFiles& files, int group, Resulation& timing) {
    if (files.isRBResolution(group, timing))
        timing.vsync += QStringLiteral("RB");
    if (!files.addResolution(group, timing))
        files.updateResolution(group, timing);
}

ResolutionControls::ResolutionControls(ResolutionFiles& files, int group, QWidget* parent)
    : QObject(parent), files_(files), group_(group) {
    // Groups count from 0, the object names from 1: group 0 has "tbResolution1".
    const QString n = QString::number(group + 1);
    tbResolution = new QSlider(Qt::Horizontal, parent);
    tbResolution->setObjectName(QStringLiteral("tbResolution") + n);
    lblResolution = new QLabel(parent);
    lblResolution->setObjectName(QStringLiteral("lblResolution") + n);
    cbRefresh = new QComboBox(parent);
    cbRefresh->setObjectName(QStringLiteral("cbRefresh") + n);
    lblLastMode = new QLabel(parent);
    lblLastMode->setObjectName(QStringLiteral("lblLastMode") + n);
    btnAdd = new QPushButton(ctrlset::text("SCombAddRes"), parent);
    btnAdd->setObjectName(QStringLiteral("btnAddRes") + n);
    btnDelete = new QPushButton(ctrlset::text("SCombDelRes"), parent);
    btnDelete->setObjectName(QStringLiteral("btnDelRes") + n);
    btnDelete->setEnabled(false);
    btnAdvanced = new QPushButton(ctrlset::text("SCombAdvRes"), parent);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvRes") + n);
    connect(tbResolution, &QSlider::valueChanged, this, [this](int pos) { moveTrackBar(pos); });
    connect(cbRefresh, &QComboBox::currentTextChanged, this, [this] { updateDeleteButton(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { addResolution(); });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { advancedTiming(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteResolution(); });
}

void ResolutionControls::fill(const Resulation& current) {
    current_ = current;
    const QString name = resolutionSizeName(current);
    names = resolutionNames(files_, group_);
    if (!names.contains(name))
        names << name;
    // Blocked because valueChanged would run moveTrackBar, which refills the rates and selects the
    // first one instead of the current one.
    tbResolution->blockSignals(true);
    tbResolution->setRange(0, int(names.size()) - 1);
    tbResolution->setValue(int(names.indexOf(name)));
    tbResolution->blockSignals(false);
    lblResolution->setText(name);
    cbRefresh->blockSignals(true);
    cbRefresh->clear();
    cbRefresh->addItems(refreshRates(files_, group_, name));
    // A rate missing from the list is added to the box, so the current timing can be shown even
    // when the files do not hold it.
    if (cbRefresh->findText(current.vsync) < 0)
        cbRefresh->addItem(current.vsync);
    cbRefresh->setCurrentIndex(cbRefresh->findText(current.vsync));
    cbRefresh->blockSignals(false);
    lblLastMode->setText(lastModeText(name, current.vsync));
    updateDeleteButton();
}

void ResolutionControls::moveTrackBar(int position) {
    if (position < 0 || position >= names.size())
        return;
    // refillNames calls this too, and setValue may then move the slider; its signal would enter
    // this method again.
    tbResolution->blockSignals(true);
    tbResolution->setValue(position);
    tbResolution->blockSignals(false);
    const QString name = names[position];
    lblResolution->setText(name);
    cbRefresh->blockSignals(true);
    cbRefresh->clear();
    const QStringList rates = refreshRates(files_, group_, name);
    // A size without listed rates, such as one fill added, gets "60" so that the box is not empty.
    cbRefresh->addItems(rates.isEmpty() ? QStringList{QStringLiteral("60")} : rates);
    cbRefresh->setCurrentIndex(0);
    cbRefresh->blockSignals(false);
    updateDeleteButton();
}

void ResolutionControls::updateDeleteButton() {
    const std::optional<Resulation> r =
        findTiming(files_, group_, lblResolution->text(), cbRefresh->currentText());
    // Only an entry that is found and marked userOnly can be deleted.
    btnDelete->setEnabled(r && r->userOnly);
}

// When the list holds no such pair, the timing last given to fill is used.
Resulation ResolutionControls::chosen() const {
    return findTiming(files_, group_, lblResolution->text(), cbRefresh->currentText())
        .value_or(current_);
}

void ResolutionControls::refillNames(int position, const QString& rate) {
    const QString label = lblResolution->text();
    names = resolutionNames(files_, group_);
    if (!names.contains(resolutionSizeName(current_)))
        names << resolutionSizeName(current_);
    tbResolution->blockSignals(true);
    tbResolution->setRange(0, int(names.size()) - 1);
    tbResolution->blockSignals(false);
    const qsizetype at = names.indexOf(label);
    // The size shown before wins if it is still listed; otherwise the position is kept within the
    // new list, so position 4 becomes 3 when four names are left.
    moveTrackBar(at >= 0 ? int(at) : std::min(position, int(names.size()) - 1));
    // An empty rate, or one no longer listed, leaves the first rate selected.
    if (!rate.isEmpty() && cbRefresh->findText(rate) >= 0)
        cbRefresh->setCurrentIndex(cbRefresh->findText(rate));
    updateDeleteButton();
}

void ResolutionControls::addResolution() {
    Resulation r = chosen();
    const int position = tbResolution->value();
    const QString rate = cbRefresh->currentText();
    if (!editResolution(group_, r, true, &files_, tbResolution->window()))
        return;
    // The selection goes back to the size and rate chosen before, not to the new entry.
    if (files_.addResolution(group_, r))
        refillNames(position, rate);
}

void ResolutionControls::advancedTiming() {
    Resulation r = chosen();
    if (!editResolution(group_, r, false, &files_, tbResolution->window()))
        return;
    files_.updateResolution(group_, r);
    refillNames(tbResolution->value(), cbRefresh->currentText());
}

void ResolutionControls::deleteResolution() {
    const std::optional<double> rate = timing::refreshOf(cbRefresh->currentText());
    // The rate is passed as a byte: 59.94 is cut to 59, 300 becomes 255, and a text without a
    // readable rate counts as 60.
    const int whole = rate ? std::clamp(int(*rate), 0, 255) : 60;
    if (!files_.deleteResolution(group_, lblResolution->text(), quint8(whole)))
        return;
    const int position = tbResolution->value();
    lblResolution->clear();  // the deleted entry is not looked for again
    refillNames(position, QString());
}

}  // namespace vx
