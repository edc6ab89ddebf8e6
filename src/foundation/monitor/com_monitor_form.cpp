#include "foundation/monitor/com_monitor_form.h"

#include "foundation/app/refused_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/monitor_table_model.h"
#include "foundation/monitor/monitor_text.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cerrno>

namespace vx {

namespace {

QPointer<ComMonitorForm>& openForm() {
    static QPointer<ComMonitorForm> form;
    return form;
}

template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

ComMonitorForm::ComMonitorForm(MonitorSendRoute route, EncryptIniFile* settings, QWidget* parent)
    : CnTranslateForm(parent),
      route_(std::move(route)),
      settings_(settings),
      model_(new MonitorTableModel(monitorDataList(), this)) {
    setObjectName(QStringLiteral("ComMonitorForm"));
    setWindowTitle(QStringLiteral("通讯监视"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    setMinimumSize(480, 500);

    lstData = named(new QTableView(this), "lstData");
    lstData->setModel(model_);
    lstData->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstData->setSelectionMode(QAbstractItemView::SingleSelection);
    lstData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstData->verticalHeader()->hide();
    lstData->setColumnWidth(MonitorTableModel::TimeColumn, 80);
    lstData->setColumnWidth(MonitorTableModel::KindColumn, 70);
    lstData->setColumnWidth(MonitorTableModel::PortColumn, 130);
    lstData->setColumnWidth(MonitorTableModel::DataColumn, 215);
    lstData->horizontalHeader()->setStretchLastSection(true);

    chkAscData = named(new QCheckBox(QStringLiteral("ASCII 显示"), this), "chkAscData");
    chkAscSend = named(new QCheckBox(QStringLiteral("ASCII 发送"), this), "chkAscSend");
    chkLock = named(new QCheckBox(QStringLiteral("数据锁定"), this), "chkLock");
    chkStopTimer = named(new QCheckBox(QStringLiteral("停止查询"), this), "chkStopTimer");
    cbbType = named(new QComboBox(this), "cbbType");
    cbbData = named(new QComboBox(this), "cbbData");
    cbbData->setEditable(true);
    cbbData->setInsertPolicy(QComboBox::NoInsert);
    btnSend = named(new QPushButton(QStringLiteral("发送"), this), "btnSend");
    btnSave = named(new QPushButton(QStringLiteral("保存"), this), "btnSave");
    btnClear = named(new QPushButton(QStringLiteral("清空"), this), "btnClear");
    btnCopy = named(new QPushButton(QStringLiteral("复制"), this), "btnCopy");

    auto* checks = new QHBoxLayout;
    for (QCheckBox* c : {chkAscData, chkAscSend, chkLock, chkStopTimer})
        checks->addWidget(c);
    checks->addStretch();
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(cbbType);
    sendRow->addWidget(cbbData, 1);
    sendRow->addWidget(btnSend);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnSave, btnClear, btnCopy})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstData, 1);
    layout->addLayout(checks);
    layout->addLayout(sendRow);
    layout->addLayout(buttons);

    chooseSaveFile = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(),
                                            QStringLiteral("*.txt;;*.*"));
    };
    connect(btnSend, &QPushButton::clicked, this, [this] { sendTyped(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { saveRecords(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { clearRecords(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { copySelected(); });
    for (QCheckBox* c : {chkAscData, chkAscSend, chkLock})
        connect(c, &QCheckBox::toggled, this, [this] { onCheckChanged(); });
    connect(chkStopTimer, &QCheckBox::toggled, this, [this] { onStopTimerChanged(); });

    // The device list shows the kinds' names in the current language; the form's own
    // translation leaves it alone.
    keepOwnText(cbbType);
    connect(&getLangManager(), &LangMgr::languageChanged, this, [this] {
        for (int i = 0; i < cbbType->count(); ++i)
            cbbType->setItemText(i, comTypeToStr(static_cast<ComType>(cbbType->itemData(i).toInt())));
    });

    formCreated();
}

ComMonitorForm::~ComMonitorForm() = default;

void ComMonitorForm::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (!loaded_)
        loadSettings();
}

void ComMonitorForm::loadSettings() {
    loaded_ = true;
    loading_ = true;
    cbbType->clear();
    for (int i = 0; i < kComTypeCount; ++i)
        cbbType->addItem(comTypeToStr(static_cast<ComType>(i)), i);
    cbbType->setCurrentIndex(0);
    MonitorOptions defaults{
        {}, chkAscData->isChecked(), chkAscSend->isChecked(), chkStopTimer->isChecked()};
    const MonitorOptions o = settings_ ? readMonitorOptions(*settings_, defaults) : defaults;
    cbbData->clear();
    cbbData->addItems(o.history);
    chkAscData->setChecked(o.ascData);
    chkAscSend->setChecked(o.ascSend);
    chkStopTimer->setChecked(o.stopTimer);
    model_->setAsciiData(o.ascData);
    loading_ = false;
}

void ComMonitorForm::onCheckChanged() {
    if (loading_)
        return;
    if (settings_) {
        MonitorOptions o;
        o.ascData = chkAscData->isChecked();
        o.ascSend = chkAscSend->isChecked();
        writeMonitorChecks(*settings_, o);
    }
    model_->setAsciiData(chkAscData->isChecked());
    model_->setLocked(chkLock->isChecked());
}

void ComMonitorForm::onStopTimerChanged() {
    if (loading_)
        return;
    if (settings_)
        writeMonitorStopTimer(*settings_, chkStopTimer->isChecked());
    Q_EMIT stopTimerChanged(chkStopTimer->isChecked());
}

bool ComMonitorForm::sendTyped() {
    const QString text = cbbData->currentText();
    const std::optional<QByteArray> bytes = monitorSendBytes(text, chkAscSend->isChecked());
    if (!bytes || bytes->isEmpty())
        return false;
    QStringList history;
    for (int i = 0; i < cbbData->count(); ++i)
        history.append(cbbData->itemText(i));
    history = pushMonitorHistory(history, text);
    cbbData->clear();
    cbbData->addItems(history);
    cbbData->setCurrentIndex(0);
    if (settings_)
        writeMonitorHistory(*settings_, history);
    const auto kind = static_cast<ComType>(qBound(0, cbbType->currentIndex(), kComTypeCount - 1));
    // A frame that did not go out shows on the list: its bytes, and why in the port column.
    return sendMonitorBytes(route_, kind, *bytes, [kind, frame = *bytes](const QString& failure) {
        addMonitorData(QStringLiteral("->") + comTypeToStr(kind), failure, frame);
    });
}

bool ComMonitorForm::saveRecords() {
    const QString path = chooseSaveFile ? chooseSaveFile() : QString();
    if (path.isEmpty())
        return false;
    errno = 0;
    if (saveMonitorRecords(monitorDataList().records(), chkAscData->isChecked(), path))
        return true;
    showError(fileNotWrittenText(path, errno), this);
    return false;
}

void ComMonitorForm::clearRecords() {
    if (!askYesNo(resText("SDeleteQuery", QStringLiteral("确定要删除吗？")), true, this))
        return;
    monitorDataList().clear();
    model_->update(true);
}

void ComMonitorForm::copySelected() {
    const QModelIndexList rows = lstData->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    QApplication::clipboard()->setText(model_->dataTextAt(rows.first().row()));
}

ComMonitorForm* comMonitorForm() {
    return openForm().data();
}

ComMonitorForm* showComMonitor(MonitorSendRoute route, EncryptIniFile* settings,
                               std::function<void(bool stopped)> onStopTimer) {
    QPointer<ComMonitorForm>& form = openForm();
    if (!form) {
        form = new ComMonitorForm(std::move(route), settings);
        form->setAttribute(Qt::WA_DeleteOnClose);
        if (onStopTimer)
            QObject::connect(form, &ComMonitorForm::stopTimerChanged, form, std::move(onStopTimer));
    }
    form->show();
    form->raise();
    return form;
}

}  // namespace vx
