#include "foundation/oplog/loginfo_view.h"

#include "foundation/app/file_io.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/log_localize.h"
#include "foundation/oplog/log_retention.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "foundation/ui/screen_fit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

constexpr int kMinPageSize = 20;
constexpr int kMaxPageSize = 200;
const QDate kNoDate(2000, 1, 1);

// Shows the wait cursor for its lifetime.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

std::optional<std::pair<QString, int>> askExportFile(QWidget* parent) {
    QString selected;
    const QString filters = QStringLiteral("文本文件 (*.txt);;CSV文件 (*.csv)");
    QString file = QFileDialog::getSaveFileName(parent, QString(), QString(), filters, &selected);
    if (file.isEmpty())
        return std::nullopt;
    const int index = selected.startsWith(QStringLiteral("CSV")) ? 2 : 1;
    if (QFileInfo(file).suffix().isEmpty())
        file += index == 2 ? QStringLiteral(".csv") : QStringLiteral(".txt");
    return std::make_pair(file, index);
}

constexpr RegisteredText kLoginfoViewTexts[] = {
    {"SLog_PageOf", u"页码：%d/%d"},
};

}  // namespace

std::span<const RegisteredText> loginfoViewTexts() {
    return kLoginfoViewTexts;
}

QString logPageLabel(int current, int count) {
    static const bool registered = [] {
        registerLanguageTexts(kLoginfoViewTexts);
        return true;
    }();
    (void)registered;
    return delphiFormat(resText("SLog_PageOf"), {current, count});
}

LoginfoView::LoginfoView(const QStringList& userNames, QWidget* parent, const QString& databasePath)
    : CnTranslateForm(parent) {
    setWindowTitle(QStringLiteral("日志"));

    auto* params = new QGroupBox(QStringLiteral("参数设置"), this);
    params->setObjectName(QStringLiteral("GroupBox1"));
    CboxUserName = new QComboBox(params);
    CboxUserName->setObjectName(QStringLiteral("CboxUserName"));
    CboxIPList = new QComboBox(params);
    CboxIPList->setObjectName(QStringLiteral("CboxIPList"));
    CboxActions = new QComboBox(params);
    CboxActions->setObjectName(QStringLiteral("CboxActions"));
    CboxActions->addItems({QStringLiteral("全部"), QStringLiteral("窗口操作"),
                           QStringLiteral("场景操作"), QStringLiteral("登入登出")});
    edtLogInfoTime = new QDateEdit(params);
    edtLogInfoTime->setObjectName(QStringLiteral("edtLogInfoTime"));
    edtLogInfoTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtLogInfoTime->setCalendarPopup(true);
    edtLogInfoTime->setMinimumDate(kNoDate);
    edtLogInfoTime->setSpecialValueText(QStringLiteral(" "));
    edtLogInfoTime->setDate(kNoDate);
    btnFilter = new QPushButton(QStringLiteral("过滤"), params);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    edpagesize = new QSpinBox(params);
    edpagesize->setObjectName(QStringLiteral("edpagesize"));
    edpagesize->setRange(kMinPageSize, kMaxPageSize);
    edpagesize->setValue(kMinPageSize);
    CBoxPageNums = new QComboBox(params);
    CBoxPageNums->setObjectName(QStringLiteral("CBoxPageNums"));
    lblCurrPageNum = label(logPageLabel(0, 0), "lblCurrPageNum", params);
    btnExport = new QPushButton(QStringLiteral("导出到文件"), params);
    btnExport->setObjectName(QStringLiteral("btnExport"));

    auto* grid = new QGridLayout(params);
    grid->addWidget(label(QStringLiteral("用户"), "Label1", params), 0, 0);
    grid->addWidget(CboxUserName, 0, 1);
    grid->addWidget(label(QStringLiteral("IP"), "Label2", params), 0, 2);
    grid->addWidget(CboxIPList, 0, 3);
    grid->addWidget(label(QStringLiteral("动作"), "Label3", params), 0, 4);
    grid->addWidget(CboxActions, 0, 5);
    grid->addWidget(label(QStringLiteral("记录时间"), "Label4", params), 0, 6);
    grid->addWidget(edtLogInfoTime, 0, 7);
    grid->addWidget(btnFilter, 0, 8);
    grid->addWidget(label(QStringLiteral("每页数据"), "Label5", params), 1, 0);
    grid->addWidget(edpagesize, 1, 1);
    grid->addWidget(CBoxPageNums, 1, 3);
    grid->addWidget(lblCurrPageNum, 1, 4, 1, 2);
    grid->addWidget(btnExport, 1, 8);

    lstSrvList = new QTreeWidget(this);
    lstSrvList->setObjectName(QStringLiteral("lstSrvList"));
    lstSrvList->setRootIsDecorated(false);
    lstSrvList->setSortingEnabled(false);
    lstSrvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSrvList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstSrvList->setHeaderLabels({QStringLiteral("用户"), QStringLiteral("IP"),
                                 QStringLiteral("动作"), QStringLiteral("内容"),
                                 QStringLiteral("记录时间")});
    lstSrvList->setContextMenuPolicy(Qt::CustomContextMenu);
    popupMenu = new QMenu(this);
    miExport = popupMenu->addAction(QStringLiteral("导出当前页"));
    miExport->setObjectName(QStringLiteral("miExport"));
    miExport->setEnabled(false);

    cboxLogSaveMode = new QComboBox(this);
    cboxLogSaveMode->setObjectName(QStringLiteral("cboxLogSaveMode"));
    cboxLogSaveMode->addItems(logRetentionNames());
    cboxLogSaveMode->setCurrentIndex(kDefaultLogRetention);
    // As wide as its longest item in any language ("Three months", not "Three").
    cboxLogSaveMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnApply = new QPushButton(QStringLiteral("应用"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label(QStringLiteral("保存时间"), "Label6", this));
    bottom->addWidget(cboxLogSaveMode);
    bottom->addWidget(btnApply);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(params);
    layout->addWidget(lstSrvList, 1);
    layout->addLayout(bottom);
    resize(860, 560);

    connect(btnFilter, &QPushButton::clicked, this, &LoginfoView::filter);
    connect(CBoxPageNums, &QComboBox::activated, this, &LoginfoView::showPage);
    connect(btnExport, &QPushButton::clicked, this, &LoginfoView::exportAll);
    connect(miExport, &QAction::triggered, this, &LoginfoView::exportPage);
    connect(lstSrvList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popupMenuOnScreen(popupMenu, lstSrvList->viewport()->mapToGlobal(p)); });
    connect(btnApply, &QPushButton::clicked, this, [this] {
        if (retention_)
            retention_(cboxLogSaveMode->currentIndex());
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    chooseFile_ = [this] { return askExportFile(this); };

    // Creation: users, the database (expired rows purged) and the stored addresses.
    CboxUserName->addItem(resText("SLog_All"));
    CboxUserName->addItems(userNames);
    CboxUserName->setCurrentIndex(0);
    db_ = std::make_unique<LogInfoDBHelper>(databasePath);
    db_->onRow = [this](const OptActTbl& row) { addRow(row); };
    db_->deleteExpired();
    QStringList ips(resText("SLog_All"));
    db_->getIPList(ips);
    CboxIPList->addItems(ips);
    CboxIPList->setCurrentIndex(0);

    formCreated();
}

LoginfoView::~LoginfoView() = default;

void LoginfoView::setRetentionIndex(int index) {
    cboxLogSaveMode->setCurrentIndex(index);
}

LogFilter LoginfoView::currentFilter() const {
    LogFilter f;
    if (CboxUserName->currentIndex() > 0)
        f.user = CboxUserName->currentText();
    if (CboxIPList->currentIndex() > 0)
        f.ip = CboxIPList->currentText();
    f.actionGroup = qMax(0, CboxActions->currentIndex());
    if (edtLogInfoTime->date() != kNoDate)
        f.date = edtLogInfoTime->date();
    return f;
}

void LoginfoView::updateHints() {
    CnTranslateForm::updateHints();
    updatePageLabel();
}

void LoginfoView::updatePageLabel() {
    lblCurrPageNum->setText(logPageLabel(currentPage_, pageCount_));
}

void LoginfoView::filter() {
    kept_ = currentFilter();
    pageCount_ = LogInfoDBHelper::calcPageCount(db_->getRecordCount(kept_), edpagesize->value());
    currentPage_ = 0;
    updatePageLabel();
    CBoxPageNums->clear();
    for (int i = 1; i <= pageCount_; ++i)
        CBoxPageNums->addItem(QString::number(i));
    lstSrvList->clear();
    miExport->setEnabled(false);
    if (pageCount_ > 0) {
        CBoxPageNums->setCurrentIndex(0);
        showPage(0);
    }
}

void LoginfoView::showLatest() {
    filter();
    if (pageCount_ > 1) {
        CBoxPageNums->setCurrentIndex(pageCount_ - 1);
        showPage(pageCount_ - 1);
    }
}

void LoginfoView::showPage(int index) {
    if (index < 0)
        return;
    currentPage_ = index + 1;
    updatePageLabel();
    lstSrvList->clear();
    db_->queryRows(LogInfoDBHelper::buildLogPageSQL(edpagesize->value(), currentPage_, kept_));
    miExport->setEnabled(lstSrvList->topLevelItemCount() > 0);
}

void LoginfoView::addRow(const OptActTbl& row) {
    new QTreeWidgetItem(lstSrvList, {row.User, row.IP, localiseLogAction(row.Action),
                                     localiseLogContent(row.Content), row.CreateTime});
}

bool LoginfoView::exportAll() {
    const auto choice = chooseFile_ ? chooseFile_() : std::nullopt;
    if (!choice)
        return false;
    const QString separator = choice->second == 2 ? QStringLiteral(",") : QStringLiteral(" ");
    bool ok = false;
    {
        WaitCursor wait;
        ok = db_->exportToFile(choice->first, currentFilter(), separator);
    }
    if (ok)
        showInformation(resText("SActSucc") + u'\r' + choice->first, this);
    return ok;
}

bool LoginfoView::exportPage() {
    if (lstSrvList->topLevelItemCount() == 0)
        return false;
    const auto choice = chooseFile_ ? chooseFile_() : std::nullopt;
    if (!choice)
        return false;
    const QString separator = choice->second == 2 ? QStringLiteral(",") : QStringLiteral(" ");
    QString text;
    for (int i = 0; i < lstSrvList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSrvList->topLevelItem(i);
        QStringList columns;
        for (int c = 0; c < 5; ++c)
            columns.append(item->text(c));
        text += columns.join(separator) + QStringLiteral("\r\n");
    }
    if (!writeFileAtomic(choice->first, gbk::encode(text)))
        return false;
    showInformation(resText("SActSucc") + u'\r' + choice->first, this);
    return true;
}

bool showLoginfoView(int retentionIndex, std::function<void(int)> callback, QWidget* parent) {
    QStringList userNames;
    for (const UserItem& u : userMgr().UserCollection)
        userNames.append(u.UserName);
    LoginfoView view(userNames, parent);
    view.setRetentionIndex(retentionIndex);
    view.setRetentionCallback(std::move(callback));
    view.showLatest();
    view.exec();
    return true;
}

}  // namespace vx
