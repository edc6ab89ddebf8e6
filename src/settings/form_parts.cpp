/*
 * Builds the small widgets that the setup dialogs share, each with an object name and a parent
 * that owns it under Qt's rules. The two note labels start hidden, and the dialog using them
 * decides when they show.
 */
#include "settings/form_parts.h"

#include "settings/ctrlset_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace vx::form_parts {

// The name must be Latin-1 text, while the caption is UTF-16 and can hold Chinese.
QPushButton* button(const char16_t* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* lineEdit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QSpinBox* spinBox(const char* name, int min, int max, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}

QSlider* slider(const char* name, int min, int max, QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}

// The row has no parent yet, so the caller must add it to a layout. The leading stretch pushes
// both buttons to the right, and Enter triggers `ok`.
QHBoxLayout* okCancelRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    ok->setDefault(true);
    return row;
}

QLabel* busyLine(QWidget* parent) {
    auto* l = new QLabel(ctrlset::text("SCtrlBusy"), parent);
    l->setObjectName(QStringLiteral("lblBusy"));
    // Its room is kept while it is hidden: the dialog does not change size when a read
    // starts or ends.
    QSizePolicy keep = l->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    l->setSizePolicy(keep);
    l->hide();
    return l;
}

QLabel* nothingToReadNote(QWidget* parent) {
    auto* l = new QLabel(ctrlset::text("SCtrlNothingToRead"), parent);
    l->setObjectName(QStringLiteral("lblNothingToRead"));
    // Wrapping lets a long translation break into lines instead of widening the dialog.
    l->setWordWrap(true);
    l->hide();
    return l;
}

}  // namespace vx::form_parts
