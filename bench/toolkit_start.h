// The toolkit's start-up as the console's main window makes it, for the benchmarks that open
// the console's windows without a main window.
#pragma once

#include "foundation/lang/screen_dpi.h"
#include "foundation/ui/cn_translate_form.h"

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QString>
#include <QTabWidget>
#include <QTreeView>

namespace vx::bench {

// What the console's main window does before any dialog can open: it sets the forms' font
// (Tahoma, 8 points at 96 dots an inch) and lays out captions in Chinese, its menu bar, its
// wall tabs and its log list (a tree view with a header), so the toolkit reads the font
// configuration, finds the font and the fallback fonts of Chinese texts and readies its style. A benchmark that opens dialogs
// without a main window does it first, or the first dialog it measures pays these process
// start-up costs.
inline void startToolkitAsTheConsoleDoes() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(CnTranslateForm::scaledFontSize(8, getScreenDPI(false)));
    QGroupBox box;
    box.setFont(font);
    QPushButton button(&box);
    // Characters of the console's captions (the wall, the controller, the settings).
    button.setText(QStringLiteral("拼接控制器设置分辨率输出窗口场景预案报警"));
    box.setTitle(button.text());
    QStandardItemModel rows(1, 2);
    rows.setHorizontalHeaderLabels({button.text(), button.text()});
    QTreeView list(&box);
    list.setModel(&rows);
    QMenuBar menu(&box);
    menu.addMenu(button.text());
    QTabWidget tabs(&box);
    tabs.addTab(new QWidget, button.text());
    (void)menu.sizeHint();
    (void)tabs.sizeHint();
    (void)box.sizeHint();
    (void)button.sizeHint();
    (void)list.header()->sizeHint();
    (void)QFontMetrics(font).horizontalAdvance(button.text());
}

}  // namespace vx::bench
