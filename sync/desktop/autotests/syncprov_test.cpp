// SPDX-License-Identifier: MIT
// The provider library as the sync service loads it: exports, registration, the class factory
// and the options dialog.
#include "platform/comobject.h"
#include "platform/registry.h"
#include "platform/replication.h"
#include "sync/desktop/optionsdialog.h"
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace dm;

namespace {

// Registry locations and class id the library is expected to write. kClsid is the same id as in
// kClass, in structure form.
constexpr const char* kObjects = "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects";
constexpr const char* kObject = "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\deskmemo";
constexpr const char* kClass = "CLSID\\{483A2263-9CB9-4682-8367-C444726AD0AF}";
constexpr CLSID kClsid = {0x483A2263, 0x9CB9, 0x4682, {0x83, 0x67, 0xC4, 0x44, 0x72, 0x6A, 0xD0, 0xAF}};

// One QApplication serves the whole process. It is created on first use and never deleted. argc
// and argv are static because QApplication keeps referring to them while it lives.
QApplication& app() {
    static int argc = 1;
    static char name[] = "syncprov_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Clicks the button of the active modal dialog whose text is `text`, once it is shown.
void answerDialog(const QString& text) {
    // A zero-delay timer fires once the event loop runs. The modal dialog's own loop runs it, so
    // by then the dialog is the active modal widget.
    QTimer::singleShot(0, [text] {
        QWidget* dialog = QApplication::activeModalWidget();
        // An ASSERT inside the lambda only returns from the lambda. The dialog then stays open,
        // and the test hangs or fails there.
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("rur 동기화 설정"));
        EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("noSettings")));
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text) return b->click();
        ADD_FAILURE() << "no button " << text.toStdString();
    });
}

// Each test loads the library afresh, after pointing its registry and home environment variables
// into a new temporary folder. Registry and memo-folder state therefore never leak between tests.
class SyncprovLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        setenv("VANTREL_REGISTRY", (dir / "registry").c_str(), 1);
        setenv("DESKMEMO_HOME", (dir / "home").c_str(), 1);
        // The desktop folder is created under home before the library is loaded.
        std::filesystem::create_directories(dir / "home" / "DeskTop");
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL
        // keeps the library's symbols out of the global namespace.
        handle = dlopen(SYNCPROV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
        canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
        registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<DllUnregisterServerFn>(dlsym(handle, "DllUnregisterServer"));
        // All four COM entry points must be exported, or the fixture stops the test.
        ASSERT_TRUE(getClassObject && canUnload && registerServer && unregisterServer);
    }
    void TearDown() override {
        if (handle) dlclose(handle);
        unsetenv("VANTREL_REGISTRY");
        unsetenv("DESKMEMO_HOME");
    }
    // Goes through the class factory, as the service does, then releases the factory. The caller
    // gets the store with the reference that CreateInstance returned.
    IReplStore* createStore() {
        void* object = nullptr;
        EXPECT_EQ(getClassObject(kClsid, IID_IClassFactory, &object), S_OK);
        auto* factory = static_cast<IClassFactory*>(object);
        void* store = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IReplStore, &store), S_OK);
        factory->Release();
        return static_cast<IReplStore*>(store);
    }

    test::TempDir dir;
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnload = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
};

} // namespace

TEST_F(SyncprovLibrary, RegistrationNeedsTheServiceKeyAndRemovesExactlyItsOwn) {
    reg::Store store(dir / "registry");
    // Registration fails with this error while the service's Objects key is missing.
    EXPECT_EQ(registerServer(), HRESULT(0x80070002));
    ASSERT_TRUE(store.createKey(reg::Hive::LocalMachine, kObjects));
    // An unrelated class entry is planted so that the test can check unregistration leaves it
    // alone.
    ASSERT_TRUE(store.setString(reg::Hive::ClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}", "", "other"));
    ASSERT_EQ(registerServer(), S_OK);

    std::string text;
    ASSERT_EQ(store.getString(reg::Hive::ClassesRoot, std::string(kClass) + "\\InprocServer32", "", text), reg::Result::Ok);
    // InprocServer32 holds the library's absolute path.
    EXPECT_EQ(std::filesystem::path(text), std::filesystem::absolute(SYNCPROV_LIBRARY));
    store.getString(reg::Hive::ClassesRoot, std::string(kClass) + "\\ProgId", "", text);
    EXPECT_EQ(text, "Vantrel.WinCE.deskmemoActiveSync");
    store.getString(reg::Hive::ClassesRoot, "Vantrel.WinCE.deskmemoActiveSync", "", text);
    EXPECT_EQ(text, "deskmemoActSync");
    store.getString(reg::Hive::ClassesRoot, "Vantrel.WinCE.deskmemoActiveSync", "Display Name", text);
    EXPECT_EQ(text, "반트렐 rur");
    store.getString(reg::Hive::ClassesRoot, "Vantrel.WinCE.deskmemoActiveSync\\CLSID", "", text);
    EXPECT_EQ(text, "{483A2263-9CB9-4682-8367-C444726AD0AF}");
    store.getString(reg::Hive::LocalMachine, kObject, "", text);
    EXPECT_EQ(text, "deskmemo Object");
    store.getString(reg::Hive::LocalMachine, kObject, "Display Name", text);
    EXPECT_EQ(text, "rur");
    store.getString(reg::Hive::LocalMachine, kObject, "Plural Name", text);
    EXPECT_EQ(text, "rur 항목");
    store.getString(reg::Hive::LocalMachine, kObject, "Store", text);
    EXPECT_EQ(text, "Vantrel.WinCE.deskmemoActiveSync");
    store.getString(reg::Hive::LocalMachine, kObject, "DefaultIcon", text);
    // The icon reference is the absolute library path followed by a negative resource number.
    EXPECT_EQ(text, std::filesystem::absolute(SYNCPROV_LIBRARY).string() + ", -101");

    ASSERT_EQ(unregisterServer(), S_OK);
    // Unregistration removes the class key, the ProgId key and the object key. The parent Objects
    // key and the planted class entry stay.
    EXPECT_FALSE(store.keyExists(reg::Hive::ClassesRoot, kClass));
    EXPECT_FALSE(store.keyExists(reg::Hive::ClassesRoot, "Vantrel.WinCE.deskmemoActiveSync"));
    EXPECT_FALSE(store.keyExists(reg::Hive::LocalMachine, kObject));
    EXPECT_TRUE(store.keyExists(reg::Hive::LocalMachine, kObjects));
    EXPECT_TRUE(store.keyExists(reg::Hive::ClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}"));
}

TEST_F(SyncprovLibrary, FactoryAndUnloading) {
    void* object = nullptr;
    // The class object answers only factory interfaces. Asking it directly for the store interface
    // gets E_NOINTERFACE.
    EXPECT_EQ(getClassObject(kClsid, IID_IReplStore, &object), E_NOINTERFACE);
    ASSERT_EQ(getClassObject(kClsid, IID_IUnknown, &object), S_OK);
    void* factoryObject = nullptr;
    ASSERT_EQ(static_cast<IUnknown*>(object)->QueryInterface(IID_IClassFactory, &factoryObject), S_OK);
    static_cast<IUnknown*>(object)->Release();
    auto* factory = static_cast<IClassFactory*>(factoryObject);
    void* store = nullptr;
    // Passing an outer unknown asks for aggregation, which is refused.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IReplStore, &store), CLASS_E_NOAGGREGATION);
    // Traced: with no store alive and no lock, unloading is allowed even though the factory is
    // still held. A live store or a server lock each make it S_FALSE, until that store is released
    // or the lock is undone.
    EXPECT_EQ(canUnload(), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IReplStore, &store), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    static_cast<IReplStore*>(store)->Release();
    EXPECT_EQ(canUnload(), S_OK);
    factory->LockServer(1);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(0);
    EXPECT_EQ(canUnload(), S_OK);
    factory->Release();
}

TEST_F(SyncprovLibrary, OptionsDialog) {
    IReplStore* store = createStore();
    ASSERT_TRUE(store);
    // A null notify is accepted, and the store counts as initialised.
    store->Initialize(nullptr, 0);
    HREPLFLD folder = nullptr;
    IReplObjHandler* handler = nullptr;
    ASSERT_EQ(store->GetFolderInfo("deskmemo", &folder, &handler), S_OK);
    // ActivateDialog refuses a null item enumerator, so an empty one is passed.
    NoReplItems items;
    QWidget parent;
    answerDialog(QStringLiteral("확인"));
    // The confirming button yields S_OK, and the cancelling one yields REPL_E_DIALOG_CANCELLED.
    EXPECT_EQ(store->ActivateDialog(0, &parent, folder, &items), S_OK);
    answerDialog(QStringLiteral("취소"));
    EXPECT_EQ(store->ActivateDialog(0, &parent, folder, &items), REPL_E_DIALOG_CANCELLED);
    // The handler and the folder handle are returned before the last store reference goes.
    handler->Release();
    store->FreeObject(folder);
    store->Release();
}
