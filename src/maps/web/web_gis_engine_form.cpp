/*
 * Runs a dialog in which camera placements are picked on a map page, gathered in a grid and
 * written to a file. The constructor builds the controls, goes busy and starts a background read;
 * filesRead then loads the page and fills the grid. Values polled from the page flow through
 * showPageValues into the coordinate boxes, and addPlacement turns the boxes into a grid row. The
 * grid is the only copy of the placements until accept calls save, which reads them back through
 * placements. Translated cells keep their stored value in an item role, so a change of language
 * does not alter what is saved.
 */
#include "maps/web/web_gis_engine_form.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "maps/web/geocoder.h"
#include "maps/web/map_poller.h"
#include "maps/web/map_status_bar.h"
#include "maps/web/web_map_texts.h"
#include "maps/web/web_map_view.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx::maps {
namespace {

// Item roles that hold a cell's stored value behind its displayed text: kSdkRole for the factory
// column, kValueRole for the password and engine columns.
constexpr int kSdkRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;
// The order must match kGridColumnTexts, the values array in appendRow and the column count of 10
// given to the grid; a new column needs all of them changed together.
enum GridColumn { ColIp, ColName, ColLng, ColLat, ColFactory, ColPort, ColUser, ColPassword, ColEngine, ColCity };
constexpr const char* kGridColumnTexts[] = {
    "SWebGisColIp",      "SWebGisColName", "SWebGisColLng",      "SWebGisColLat",
    "SWebGisColFactory", "SWebGisColPort", "SWebGisColUser",     "SWebGisColPassword",
    "SWebGisColEngine",  "SWebGisColCity"};
// The engines: the stored name (as older consoles write it) and its text.
struct EngineName {
    const char16_t* stored;
    const char* text;
};
// The order is also the item order of the engine box: applyTexts translates item i from entry i,
// and loadCity accepts only index 0.
constexpr EngineName kEngines[] = {{u"百度", "SWebGisEngineBaidu"},
                                   {u"腾迅", "SWebGisEngineTencent"},
                                   {u"高德", "SWebGisEngineGaode"},
                                   {u"谷歌", "SWebGisEngineGoogle"}};
// Item positions in the factory box, so they must follow the order in which buildControls adds the
// two makers.
constexpr int kFactoryDh = 0;
constexpr int kFactoryHk = 1;
// Has a fixed length, so the cell does not reveal how long the password is.
constexpr char kMaskedPassword[] = "******";

// Creates the label without text; applyTexts later finds it by this object name, so the name must
// be repeated there exactly.
QLabel* formLabel(QWidget* parent, const char* objectName) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(objectName));
    return l;
}

}  // namespace

// Keeps the catalogue's order. The form fills its address box from this same list, so a box index
// below the list's size is also an index into cameras_.
QList<CameraCandidate> offeredCameras(const QList<CameraCandidate>& catalogue) {
    QList<CameraCandidate> out;
    for (const CameraCandidate& c : catalogue) {
        if (c.sdkName == QLatin1String(kHkSdkName) || c.sdkName == QLatin1String(kDhSdkName))
            out.append(c);
    }
    return out;
}

// Position 3 with the name "Gate" gives "3. Gate". The name is put in last, so a "%1" inside it is
// left as it is.
QString offeredCameraText(const CameraCandidate& c) {
    return QStringLiteral("%1. %2").arg(c.position).arg(c.displayName);
}

// The order matters: buildControls needs page_ for its layout, applyTexts needs the controls, and
// setBusy needs both the status bar and the busyOff_ list that buildControls fills. The read
// starts after setBusy(true), so that filesRead is what ends the busy state.
WebGisEngineForm::WebGisEngineForm(QList<CameraCandidate> catalogue, MapPageFactory pageFactory,
                                   QWidget* parent, WebMapFilesLoader loader)
    : CnTranslateForm(parent), cameras_(offeredCameras(catalogue)), loader_(std::move(loader)) {
    setObjectName(QStringLiteral("WebGis_Engine_Frm"));
    resize(1100, 820);
    page_ = pageFactory ? pageFactory(this) : makeWebMapView(this);
    geocoder_ = new Geocoder(loadWebMapSettings(), this);
    buildControls();
    applyTexts();

    connect(page_, &MapPageHost::loadStarted, this,
            [this] { status_->setPanel(3, webText("SWebMapLoading")); });
    // A failed load leaves panel 3 alone, so an error text already there stays visible. The poller
    // is asked for a read in either case.
    connect(page_, &MapPageHost::loadFinished, this, [this](bool ok, const QStringList&) {
        if (ok)
            status_->setPanel(3, webText("SWebMapLoaded"));
        poller_->readSoon();
    });
    connect(page_, &MapPageHost::pageError, this, &WebGisEngineForm::reportPageError);
    // The two "dragend" names are read by showPageValues itself; the whole set also goes to
    // pointerStatusText and clickStatusText. A name missing here would never reach them.
    poller_ = new MapPoller(
        page_,
        {QStringLiteral("jingdutemp"), QStringLiteral("weidutemp"), QStringLiteral("dragendjingdu"),
         QStringLiteral("dragendweidu"), QStringLiteral("jingdu"), QStringLiteral("weidu")},
        this, [this](const QHash<QString, QString>& v) { showPageValues(v); });

    setBusy(true);
    WebMapFileWants wants;
    wants.refreshTemplate = true;
    loadWebMapFiles(this, loader_, wants, [this](const WebMapFiles& files) { filesRead(files); });
    formCreated();
}

WebGisEngineForm::~WebGisEngineForm() = default;

void WebGisEngineForm::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(page_->widget(), 1);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    tabs->setFixedHeight(300);
    auto* sheet = new QWidget(tabs);
    sheet->setObjectName(QStringLiteral("TabSheet1"));
    tabs->addTab(sheet, QString());
    root->addWidget(tabs);
    status_ = new MapStatusBar(this);
    root->addWidget(status_);

    auto* lay = new QVBoxLayout(sheet);
    auto* top = new QHBoxLayout;
    engine_ = new QComboBox(sheet);
    engine_->setObjectName(QStringLiteral("cbbEngine"));
    // The item carries the stored name as data and has no text yet; applyTexts supplies the text,
    // while addPlacement saves the data.
    for (const EngineName& e : kEngines)
        engine_->addItem(QString(), QString::fromUtf16(e.stored));
    engine_->setCurrentIndex(0);
    city_ = new QComboBox(sheet);
    city_->setObjectName(QStringLiteral("cbbCity"));
    city_->setEditable(true);
    for (const char16_t* c : webMapCities())
        city_->addItem(QString::fromUtf16(c));
    city_->setCurrentIndex(0);
    city_->setMinimumWidth(160);
    load_ = new QPushButton(sheet);
    load_->setObjectName(QStringLiteral("btnLoad"));
    top->addWidget(formLabel(sheet, "lblEngine"));
    top->addWidget(engine_);
    top->addSpacing(12);
    top->addWidget(formLabel(sheet, "lblCity"));
    top->addWidget(city_);
    top->addWidget(load_);
    top->addStretch(1);
    lay->addLayout(top);

    auto* groups = new QHBoxLayout;
    auto* source = new QGroupBox(sheet);
    source->setObjectName(QStringLiteral("grpSource"));
    auto* form = new QGridLayout(source);
    name_ = new QLineEdit(source);
    name_->setObjectName(QStringLiteral("edtName"));
    ip_ = new QComboBox(source);
    ip_->setObjectName(QStringLiteral("cbbIP"));
    ip_->setEditable(true);
    for (const CameraCandidate& c : cameras_)
        ip_->addItem(offeredCameraText(c));
    // Adding items to an empty combo box selects the first one by itself. Without this reset the
    // form would open with the first camera shown as if it had been chosen.
    ip_->setCurrentIndex(-1);
    ip_->setEditText(QString());
    factory_ = new QComboBox(source);
    factory_->setObjectName(QStringLiteral("cbbFactory"));
    factory_->addItem(QString(), QLatin1String(kDhSdkName));
    factory_->addItem(QString(), QLatin1String(kHkSdkName));
    // Cleared for the same reason: no maker is preset, and a placement added without choosing one
    // gets an empty factory.
    factory_->setCurrentIndex(-1);
    user_ = new QLineEdit(source);
    user_->setObjectName(QStringLiteral("edtUser"));
    port_ = new QLineEdit(source);
    port_->setObjectName(QStringLiteral("edtPort"));
    password_ = new QLineEdit(source);
    password_->setObjectName(QStringLiteral("edtPassword"));
    password_->setEchoMode(QLineEdit::Password);
    lng_ = new QLineEdit(source);
    lng_->setObjectName(QStringLiteral("edtLng"));
    lat_ = new QLineEdit(source);
    lat_->setObjectName(QStringLiteral("edtLat"));
    auto* close = new QPushButton(source);
    close->setObjectName(QStringLiteral("btnClose"));
    // Laid out two pairs to a grid row. The password is entry 5, so it lands in row 5 / 2 = 2,
    // with its label in column 1 * 2 = 2 and its box in column 3. The eight entries fill rows 0 to
    // 3, which leaves row 4 for the close button; more entries would run into it.
    const std::pair<const char*, QWidget*> rows[] = {
        {"lblName", name_}, {"lblIp", ip_},     {"lblFactory", factory_}, {"lblUser", user_},
        {"lblPort", port_}, {"lblPassword", password_}, {"lblLng", lng_}, {"lblLat", lat_}};
    int r = 0;
    for (const auto& [label, edit] : rows) {
        form->addWidget(formLabel(source, label), r / 2, (r % 2) * 2);
        form->addWidget(edit, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    form->addWidget(close, 4, 3, Qt::AlignRight);
    groups->addWidget(source, 2);

    auto* list = new QGroupBox(sheet);
    list->setObjectName(QStringLiteral("grpList"));
    auto* listLay = new QVBoxLayout(list);
    // The 10 columns are those of GridColumn.
    grid_ = new QTableWidget(0, 10, list);
    grid_->setObjectName(QStringLiteral("gridPlacements"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    listLay->addWidget(grid_, 1);
    auto* listButtons = new QHBoxLayout;
    auto* del = new QPushButton(list);
    del->setObjectName(QStringLiteral("btnDelete"));
    auto* add = new QPushButton(list);
    add->setObjectName(QStringLiteral("btnNew"));
    listButtons->addStretch(1);
    listButtons->addWidget(del);
    listButtons->addWidget(add);
    listLay->addLayout(listButtons);
    groups->addWidget(list, 3);
    lay->addLayout(groups, 1);

    auto* bottom = new QHBoxLayout;
    auto* ok = new QPushButton(sheet);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(sheet);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    lay->addLayout(bottom);

    // Close and cancel are left out, so the operator can leave the form while the files are still
    // being read.
    busyOff_ = {ok, add, del, load_, grid_};
    connect(load_, &QPushButton::clicked, this, &WebGisEngineForm::loadCity);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &WebGisEngineForm::accept);
    connect(add, &QPushButton::clicked, this, [this] { addPlacement(); });
    connect(del, &QPushButton::clicked, this, &WebGisEngineForm::deleteSelected);
    // The activated signal comes from the user's choice only, not from setCurrentIndex. So when
    // chooseCamera selects the maker, chooseFactory does not run and the camera's own port stays.
    connect(factory_, &QComboBox::activated, this, &WebGisEngineForm::chooseFactory);
    connect(ip_, &QComboBox::activated, this, &WebGisEngineForm::chooseCamera);
    // Typing in an editable combo box does not change its current index, so the index alone cannot
    // tell a picked camera from a typed address. This flag does, and textEdited is sent for user
    // edits only, not for text set by code.
    connect(ip_->lineEdit(), &QLineEdit::textEdited, this, [this] { ipChosenFromList_ = false; });

    status_->setPanel(1, webTextf("SWebMapCurPos", {QStringLiteral("-1"), QStringLiteral("-1")}));
    status_->setPanel(2, webTextf("SWebMapDragPos", {QStringLiteral("-1"), QStringLiteral("-1")}));
}

// Runs once after buildControls and again at each language change, so it must be repeatable and
// must cover the rows already in the grid.
void WebGisEngineForm::applyTexts() {
    setWindowTitle(webText("SWebGisCaption"));
    // Looks for a label, then a button, then a group box with the object name. A name that matches
    // none of them is passed over silently.
    const auto set = [this](const char* object, const char* name) {
        if (auto* l = findChild<QLabel*>(QLatin1String(object)))
            l->setText(webText(name));
        else if (auto* b = findChild<QPushButton*>(QLatin1String(object)))
            b->setText(webText(name));
        else if (auto* g = findChild<QGroupBox*>(QLatin1String(object)))
            g->setTitle(webText(name));
    };
    set("lblEngine", "SWebGisEngine");
    set("lblCity", "SWebGisCity");
    set("btnLoad", "SWebGisLoad");
    set("grpSource", "SWebGisSourceGroup");
    set("lblName", "SWebGisPlaceName");
    set("lblIp", "SWebGisIp");
    set("lblFactory", "SWebGisFactory");
    set("lblUser", "SWebGisUser");
    set("lblPort", "SWebGisPort");
    set("lblPassword", "SWebGisPassword");
    set("lblLng", "SWebGisLng");
    set("lblLat", "SWebGisLat");
    set("btnClose", "SWebGisClose");
    set("grpList", "SWebGisListGroup");
    set("btnDelete", "SWebGisDelete");
    set("btnNew", "SWebGisNew");
    set("btnOK", "SWebGisOk");
    set("btnCancel", "SWebGisCancel");
    ip_->setToolTip(webText("SWebGisIpHint"));
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("PageControl1")))
        tabs->setTabText(0, webText("SWebGisParamTab"));
    for (int i = 0; i < engine_->count(); ++i)
        engine_->setItemText(i, webText(kEngines[i].text));
    factory_->setItemText(kFactoryDh, webText("SWebGisMakerDH"));
    factory_->setItemText(kFactoryHk, webText("SWebGisMakerHK"));
    QStringList headers;
    for (const char* c : kGridColumnTexts)
        headers << webText(c);
    grid_->setHorizontalHeaderLabels(headers);
    // New texts are made from the stored values in the roles, because the old text belongs to the
    // previous language. Cells with an empty SDK name or an engine not in kEngines keep their
    // text.
    for (int row = 0; row < grid_->rowCount(); ++row) {
        if (QTableWidgetItem* f = grid_->item(row, ColFactory)) {
            const QString sdk = f->data(kSdkRole).toString();
            if (!sdk.isEmpty())
                f->setText(factoryShown(sdk));
        }
        if (QTableWidgetItem* e = grid_->item(row, ColEngine)) {
            for (const EngineName& n : kEngines) {
                if (e->data(kValueRole).toString() == QString::fromUtf16(n.stored))
                    e->setText(webText(n.text));
            }
        }
    }
}

void WebGisEngineForm::doTranslate() {
    CnTranslateForm::doTranslate();
    applyTexts();
}

// Turns a stored SDK name into the maker's translated name. Other names come back unchanged, so a
// factory the form does not know is still shown.
QString WebGisEngineForm::factoryShown(const QString& sdkName) const {
    if (sdkName == QLatin1String(kHkSdkName))
        return webText("SWebGisMakerHK");
    if (sdkName == QLatin1String(kDhSdkName))
        return webText("SWebGisMakerDH");
    return sdkName;
}

// The reverse of factoryShown, for text typed into a cell. The Chinese maker names are accepted in
// every interface language, and unknown text is stored as typed.
QString WebGisEngineForm::factoryStored(const QString& shown) const {
    if (shown == webText("SWebGisMakerHK") || shown == QStringLiteral("海康"))
        return QLatin1String(kHkSdkName);
    if (shown == webText("SWebGisMakerDH") || shown == QStringLiteral("大华"))
        return QLatin1String(kDhSdkName);
    return shown;
}

// Also owns panel 3 for the moment: ending the busy state clears it, so a message meant to stay
// there must be set after this call.
void WebGisEngineForm::setBusy(bool busy) {
    loading_ = busy;
    for (QWidget* w : busyOff_)
        w->setEnabled(!busy);
    status_->setPanel(3, busy ? webText("SWebGisLoadingFiles") : QString());
}

// Runs when the worker's read is finished, which can be after the form was closed but before it is
// deleted; closed_ stops it then. The busy state ends first, since showMap may put a
// missing-template message in panel 3 that setBusy(false) would wipe.
void WebGisEngineForm::filesRead(const WebMapFiles& files) {
    if (closed_)
        return;
    setBusy(false);
    showMap(files.pageTemplate, defaultMapCentre());
    fillPlacements(files.placements);
    Q_EMIT filled();
}

// Both accept and reject of a QDialog end here, so this one place marks the form closed for reads
// still on their way.
void WebGisEngineForm::done(int result) {
    closed_ = true;
    CnTranslateForm::done(result);
}

// Used to move the map to a city that was looked up; the centre is carried along until the
// template has been read.
void WebGisEngineForm::loadMap(const LngLat& centre) {
    // The template is read again (a plain copy may have been put beside it), on a worker.
    WebMapFileWants wants;
    wants.refreshTemplate = true;
    // Only the page is replaced. The grid may hold rows that are not saved yet, so the placements
    // are not read again.
    wants.placements = false;
    loadWebMapFiles(this, loader_, wants, [this, centre](const WebMapFiles& files) {
        if (!closed_)
            showMap(files.pageTemplate, centre);
    });
}

// Fills the template for the given centre and loads it. Without a template it names the missing
// file in panel 3 and loads an empty page, so no earlier map stays on view.
void WebGisEngineForm::showMap(const std::optional<QByteArray>& templ, const LngLat& centre) {
    if (!templ) {
        status_->setPanel(3, webTextf("SWebMapPageMissing", {QLatin1String(kMapTemplateFile)}));
        debugLog(QStringLiteral("WebMap"), QStringLiteral("no page template %1").arg(appFile(QLatin1String(kMapTemplateFile))));
        page_->loadPage(QByteArray());
        return;
    }
    MapPageParams p;
    p.centre = centre;
    p.showSetMarker = true;
    p.imagesPath = mapImagesPath(dataRoot());
    // The key comes from the settings the geocoder was built with, so the page and the city lookup
    // share one configuration.
    p.mapKey = geocoder_->settings().mapKey;
    page_->loadPage(prepareMapPage(*templ, p));
}

// Tells three outcomes apart: a file that could not be used for a reason other than its XML, a
// file with broken XML, and rows to show. The first two leave the grid empty.
void WebGisEngineForm::fillPlacements(const PlacementsRead& read) {
    const QString path = cameraPlacementPath();
    if (!read.valid() && read.xmlError.isEmpty()) {
        showInformation(placementFileProblemText(read, path), this);
        return;
    }
    if (!read.valid()) {
        // The grid stays empty after this, and OK would write it over the broken file, so a copy
        // is kept first: "x.dat" becomes "x.dat.bad". An older copy is removed beforehand because
        // QFile::copy does not overwrite.
        const QString kept = path + QStringLiteral(".bad");
        QFile::remove(kept);
        QFile::copy(path, kept);
        showInformation(webTextf("SWebGisBadFile", {read.errorLine, read.errorColumn, read.xmlError, kept}),
                        this);
        return;
    }
    for (const CameraPlacement& p : read.rows)
        appendRow(p);
    if (!read.repeatedIps.isEmpty())
        showInformation(webTextf("SWebGisFileRepeatedIp", {read.repeatedIps.join(QStringLiteral(", "))}),
                        this);
}

// Used both for rows from the file and for rows added by the operator. Factory, password and
// engine cells show a derived text and keep the real value in a role, which placements reads back.
void WebGisEngineForm::appendRow(const CameraPlacement& p) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    // Listed in GridColumn order, since the loop index serves as the column number.
    const QString values[] = {p.ip,   p.name,     p.lng,    p.lat,    p.factory,
                              p.port, p.userName, p.password, p.engine, p.city};
    for (int c = 0; c < 10; ++c) {
        auto* item = new QTableWidgetItem(values[c]);
        if (c == ColFactory) {
            item->setData(kSdkRole, p.factory);
            item->setText(factoryShown(p.factory));
        } else if (c == ColPassword) {
            // The password is kept, never shown: the cell shows stars and is not edited in place.
            item->setData(kValueRole, p.password);
            item->setText(p.password.isEmpty() ? QString() : QLatin1String(kMaskedPassword));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        } else if (c == ColEngine) {
            item->setData(kValueRole, p.engine);
            // An engine name not in the table stays visible as it was stored.
            for (const EngineName& n : kEngines) {
                if (p.engine == QString::fromUtf16(n.stored))
                    item->setText(webText(n.text));
            }
        }
        grid_->setItem(row, c, item);
    }
    // Makes the newest row both current and selected, the two conditions deleteSelected checks.
    grid_->setCurrentCell(row, 0);
    grid_->selectRow(row);
}

// Rebuilds the records from the grid, undoing the display changes of appendRow. The cells can be
// edited in place, except the password, so text and role may differ and each such column has its
// own rule for which one counts.
QList<CameraPlacement> WebGisEngineForm::placements() const {
    QList<CameraPlacement> out;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const auto text = [this, row](int c) {
            const QTableWidgetItem* i = grid_->item(row, c);
            return i ? i->text() : QString();
        };
        // Factory, password and engine are left empty here because their cell text is not the
        // stored value; they are filled in below.
        CameraPlacement p{text(ColIp),   text(ColName), text(ColLng),      text(ColLat), {},
                          text(ColPort), text(ColUser), {},                {},           text(ColCity)};
        const QTableWidgetItem* f = grid_->item(row, ColFactory);
        // A factory cell edited in place gives its text; one untouched keeps its SDK name.
        if (f && !f->data(kSdkRole).toString().isEmpty() && factoryShown(f->data(kSdkRole).toString()) == f->text())
            p.factory = f->data(kSdkRole).toString();
        else
            p.factory = factoryStored(text(ColFactory));
        // Taken from the role, as the text holds only stars.
        if (const QTableWidgetItem* pw = grid_->item(row, ColPassword))
            p.password = pw->data(kValueRole).toString();
        const QTableWidgetItem* e = grid_->item(row, ColEngine);
        p.engine = e ? e->data(kValueRole).toString() : QString();
        if (e && p.engine.isEmpty())
            p.engine = e->text();
        // A cell that shows a known engine's text yields that engine's stored name, even if its
        // role holds another. Otherwise the role's value stands, and the plain text is used only
        // when the role is empty.
        for (const EngineName& n : kEngines) {
            if (e && e->text() == webText(n.text))
                p.engine = QString::fromUtf16(n.stored);
        }
        out.append(p);
    }
    return out;
}

// Checks for repeated addresses before anything is written, so a refused save leaves the file as
// it was. The result decides whether accept may close the form.
bool WebGisEngineForm::save() {
    const QList<CameraPlacement> rows = placements();
    const QList<std::pair<int, int>> repeated = repeatedIpRows(rows);
    if (!repeated.isEmpty()) {
        QStringList lines;
        // Rows are counted from 0 in code and from 1 for the operator: a pair (0, 2) is reported
        // as rows 1 and 3.
        for (const auto& [first, later] : repeated)
            lines << webTextf("SWebGisRepeatedRow", {first + 1, later + 1, rows[later].ip});
        showInformation(webTextf("SWebGisRepeatedIp", {lines.join(u'\r')}), this);
        return false;
    }
    QString error;
    if (!writeCameraPlacements(rows, &error)) {
        showError(webTextf("SWebGisSaveFailed", {error}), this);
        return false;
    }
    return true;
}

void WebGisEngineForm::accept() {
    // The grid is still empty during the read, and saving it would replace the file's placements
    // with none.
    if (loading_)
        return;
    // A failed save keeps the form open, with the rows still there to correct.
    if (save())
        CnTranslateForm::accept();
}

// Checks the required boxes first, then compares with the rows in the grid, and stops at the first
// problem with a message. Only the grid changes; the file is written by save.
bool WebGisEngineForm::addPlacement() {
    if (name_->text().trimmed().isEmpty()) {
        showInformation(webText("SWebGisNoName"), this);
        name_->setFocus();
        return false;
    }
    if (ip_->currentText().trimmed().isEmpty()) {
        showInformation(webText("SWebGisNoIp"), this);
        ip_->setFocus();
        return false;
    }
    const QString lng = lng_->text(), lat = lat_->text();
    if (lng.trimmed().isEmpty() || lat.trimmed().isEmpty()) {
        showInformation(webText("SWebGisNoLngLat"), this);
        return false;
    }
    const QList<CameraPlacement> rows = placements();
    // Two placements clash only when both longitude and latitude match, compared as text.
    for (const CameraPlacement& p : rows) {
        if (p.lng.trimmed() == lng && p.lat.trimmed() == lat) {
            showInformation(webText("SWebGisPlaceTaken"), this);
            return false;
        }
    }
    const int chosen = ip_->currentIndex();
    // A picked entry shows a text like "3. Gate", which is not an address, so the address is taken
    // from cameras_. The upper bound is needed because pressing Enter in an editable combo box can
    // append the typed text as an item beyond the cameras.
    const QString ip = ipChosenFromList_ && chosen >= 0 && chosen < cameras_.size()
                           ? cameras_[chosen].ip
                           : ip_->currentText();
    for (const CameraPlacement& p : rows) {
        if (p.ip.trimmed() == ip) {
            showInformation(webTextf("SWebGisIpTaken", {ip}), this);
            return false;
        }
    }
    const int f = factory_->currentIndex();
    // With no maker chosen the index is -1 and the text of this non-editable box is empty.
    const QString factory = f >= 0 ? factory_->itemData(f).toString() : factory_->currentText();
    appendRow({ip, name_->text(), lng, lat, factory, port_->text(), user_->text(),
               password_->text(), engine_->currentData().toString(), city_->currentText()});
    return true;
}

void WebGisEngineForm::deleteSelected() {
    const int row = grid_->currentRow();
    // A table can have a current row without a selected one, so both are checked; otherwise a row
    // that is not highlighted could be deleted.
    if (row < 0 || !grid_->selectionModel()->isRowSelected(row, {}))
        return;
    if (!askYesNo(resText("SDeleteQuery", QStringLiteral("确定要删除吗？")), false, this))
        return;
    // Removes the row from the grid only; cancelling the form leaves the file untouched.
    grid_->removeRow(row);
}

// Does nothing after a camera was picked from the list, as its port came from the catalogue and
// should not be replaced by the usual one.
void WebGisEngineForm::chooseFactory(int index) {
    if (ipChosenFromList_)
        return;
    // Only the maker's usual port: logins are the operator's to type.
    if (index == kFactoryDh)
        port_->setText(QStringLiteral("37777"));
    else if (index == kFactoryHk)
        port_->setText(QStringLiteral("8000"));
}

// Copies the catalogue's values into the boxes. The index can lie past the cameras when the
// operator has entered a text of their own, and such an entry changes nothing.
void WebGisEngineForm::chooseCamera(int index) {
    if (cameras_.isEmpty() || index < 0 || index >= cameras_.size())
        return;
    ipChosenFromList_ = true;
    const CameraCandidate& c = cameras_[index];
    if (c.sdkName == QLatin1String(kHkSdkName))
        factory_->setCurrentIndex(kFactoryHk);
    else if (c.sdkName == QLatin1String(kDhSdkName))
        factory_->setCurrentIndex(kFactoryDh);
    else
        return;
    name_->setText(c.displayName);
    port_->setText(c.port);
    user_->setText(c.userName);
    password_->setText(c.password);
}

// Looks up the city's position and reloads the map around it. Only the first engine, index 0, is
// supported; the others get a message.
void WebGisEngineForm::loadCity() {
    const QString city = city_->currentText().trimmed();
    if (city.isEmpty())
        return;
    if (engine_->currentIndex() != 0) {
        showInformation(webText("SWebGisEngineUnsupported"), this);
        return;
    }
    // Off until the answer arrives, so that the button cannot start a second lookup meanwhile. The
    // callback turns it on again before looking at the result, for success and failure alike.
    load_->setEnabled(false);
    status_->setPanel(3, webText("SWebGisBusy"));
    geocoder_->lookup(city, [this](const GeocodeResult& r) {
        load_->setEnabled(true);
        status_->setPanel(3, QString());
        if (!r.ok) {
            debugLog(QStringLiteral("WebMap"), QStringLiteral("city lookup failed: %1").arg(r.error));
            showInformation(webText("SWebGisGeocodeFailed"), this);
            return;
        }
        loadMap(r.position);
    });
}

// Takes one set of polled values. Panel 1 follows the pointer, panel 2 the dragged marker and
// panel 3 a click; names absent from the set leave their panel as it is.
void WebGisEngineForm::showPageValues(const QHash<QString, QString>& values) {
    const QString pointer = pointerStatusText(values);
    if (!pointer.isEmpty())
        status_->setPanel(1, pointer);
    const QString dlng = QStringLiteral("dragendjingdu"), dlat = QStringLiteral("dragendweidu");
    if (values.contains(dlng) && values.contains(dlat)) {
        // If either coordinate is empty the call ends here, so the boxes never receive half a
        // position.
        if (values.value(dlng).isEmpty() || values.value(dlat).isEmpty())
            return;
        status_->setPanel(2, webTextf("SWebMapDragPos", {values.value(dlng), values.value(dlat)}));
        // These boxes are what addPlacement reads, so dragging the marker is enough to set the
        // place.
        lng_->setText(values.value(dlng));
        lat_->setText(values.value(dlat));
    }
    const QString click = clickStatusText(values);
    if (!click.isEmpty())
        status_->setPanel(3, click);
}

// Each error goes to the log and to panel 3, but only the first one in the form's life opens a
// message, so a page that keeps failing does not bury the operator in dialogs.
void WebGisEngineForm::reportPageError(const QString& message) {
    debugLog(QStringLiteral("WebMap"), message);
    status_->setPanel(3, webTextf("SWebMapPageError", {message}));
    if (pageErrorShown_)
        return;
    pageErrorShown_ = true;
    showInformation(webTextf("SWebMapPageError", {message}), this);
}

WebGisEngineForm* showWebGisEngineForm(const QList<CameraCandidate>& catalogue, QWidget* parent,
                                       MapPageFactory pageFactory) {
    // The QPointer becomes null when the form is deleted. A closed form may still exist for a
    // moment while its deletion is pending, hence the isHidden test: it counts as gone and a new
    // form is made.
    static QPointer<WebGisEngineForm> shown;
    if (shown && !shown->isHidden()) {
        // The open form is kept as it is; the catalogue and page factory passed to this call are
        // not used.
        shown->raise();
        shown->activateWindow();
        return shown;
    }
    auto* form = new WebGisEngineForm(catalogue, std::move(pageFactory), parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::WindowModal);
    shown = form;
    form->open();
    return form;
}

}  // namespace vx::maps
