// A small integration: the first argument says what happens in it. It writes down what it hears of
// the library, and never whether it is recorded.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <new>
#include <pthread.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "vesta_hbbtv_appman.h"

#include "foundation/logging.h"
#include "tests/support/fake_browser.h"
#include "tests/support/journal.h"
#include "tests/support/section_builder.h"
#include "vesta_hbbtv_kit.h"

using namespace VestaHbbTV;
using namespace vesta::test;

namespace {

void say(const std::string& line)
{
    Journal::instance().write(line);
}

template <typename Value>
void say(const std::string& what, Value value)
{
    Journal::instance().write(what, " = ", value);
}

FakeBrowser& browser()
{
    return FakeBrowser::instance();
}

/// @name What happens inside of the next such call
/// @{
std::function<void()> whileStarting;
std::function<void()> whileAsking;
std::function<void()> whileCompleting;
/// @}

HBBTV_STATUS first(HBBTV_NotificationType type, HBBTV_NotificationData* data)
{
    say("first heard", type);
    switch (type) {
    case HBBTV_NOTIFICATION_START_APPLICATION:
        say("start", data->application.url);
        if (whileStarting)
            std::exchange(whileStarting, nullptr)();
        break;
    case HBBTV_NOTIFICATION_REQUEST_WINDOW:
        *data->window.tavoWindow = browser().window(1);
        data->window.success = 1;
        break;
    case HBBTV_NOTIFICATION_GET_FREE_MEMORY:
        *data->memory.freeMemory = 4096;
        break;
    case HBBTV_NOTIFICATION_TRUSTED:
        data->application.trusted = 1;
        break;
    default:
        break;
    }
    return HBBTV_STATUS_OK;
}

HBBTV_STATUS second(HBBTV_NotificationType type, HBBTV_NotificationData* data)
{
    say("second heard", type);
    if (type == HBBTV_NOTIFICATION_XHR)
        data->xhr.permission = HBBTV_XHR_DENY;
    return HBBTV_STATUS_ERROR;
}

template <int place>
HBBTV_STATUS oneOfMany(HBBTV_NotificationType, HBBTV_NotificationData*)
{
    say("heard by number", place);
    return HBBTV_STATUS_OK;
}

template <int... place>
void addMany(std::integer_sequence<int, place...>)
{
    (vesta_hbbtv_add_notification_listener(oneOfMany<place>), ...);
}

void hearManager(int event, void* appId)
{
    say("manager", event);
    say("its application is none", appId == nullptr);
}

void hearDestroyed(void* appId)
{
    say("destroyed", appId != nullptr);
}

void hearStreamEvent(const char* string1, uint32_t value1, const char* string2, const char*,
                     const char*, uint32_t value2)
{
    say(std::string("stream event ") + string1 + (string2 ? string2 : "-"), value1 + value2);
}

template <typename Member>
HBBTV_EventData* record(Member HBBTV_EventData::*member, const Member& content)
{
    auto* const data = static_cast<HBBTV_EventData*>(std::calloc(1, sizeof(HBBTV_EventData)));
    data->*member = content;
    return data;
}

HBBTV_EventData* section(const AITSection& section)
{
    HBBTV_AITSectionEventData content = {};
    content.section = section.mallocBlock();
    content.original_network_id = 1;
    content.transport_stream_id = 2;
    content.service_id = 3;
    content.channelHandle = reinterpret_cast<void*>(0x1234);
    return record(&HBBTV_EventData::ait, content);
}

AITEntry launcher()
{
    return AITEntry(0x0A, 1)
        .name("L\xC3\xA4uncher")
        .http(1, "http://a.example/")
        .location("index.html?user=me");
}

void run()
{
    while (vesta_hbbtv_tick())
        continue;
}

void* begin()
{
    vesta_hbbtv_init(browser().handle());
    vesta_hbbtv_add_notification_listener(first);
    void* const window = vesta_hbbtv_create_window();
    vesta_hbbtv_set_broadcast_window(window);
    vesta_hbbtv_send_event(E_HTTP_AVAILABLE, nullptr);
    vesta_hbbtv_send_event(E_SUPPORTED_PROFILES,
                           record(&HBBTV_EventData::profiles, HBBTV_ProfilesEventData{1}));
    run();
    return window;
}

void tuneIn()
{
    vesta_hbbtv_send_event(E_CHANNEL_CHANGE, nullptr);
    vesta_hbbtv_send_event(E_AIT_SECTION, section(AITSection().version(1).add(launcher())));
    run();
}

void tell(TAVO_VESTA_EVENT event, TavoVestaEventData& data)
{
    int handled = 0;
    say("told browser event", vesta_hbbtv_handle_notification(
                                  browser().handle(), browser().window(1), event, &data, &handled));
    say("with", handled);
    run();
}

void load(const char* url, void* id)
{
    TavoVestaEventData data = {};
    data.url = url;
    data.request_id = id;
    tell(TAVO_VESTA_EVT_PROTOCOL_LOADING_START, data);
}

void press(TAVO_VIRTUAL_KEY key)
{
    TAVO_KeyboardEvent event = {TAVO_KEY_DOWN, key};
    say("key", vesta_hbbtv_key_input(browser().window(1), &event));
    event.type = TAVO_KEY_UP;
    say("key", vesta_hbbtv_key_input(browser().window(1), &event));
}

// ------------------------------------------------------------------------------------------------

void everything()
{
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    vesta_hbbtv_set_sendevent_condition(&condition, &mutex);
    native_ApplicationManagerSetListener(hearManager);
    say("is set", veif_applicationManagerListener == hearManager);
    veif_applicationDestroyedListener = hearDestroyed;
    void* const window = begin();
    vesta_hbbtv_add_notification_listener(second);
    vesta_hbbtv_add_notification_listener(second);
    say("null listener", vesta_hbbtv_add_notification_listener(nullptr));
    HBBTV_UserAgentEventData agent = {};
    agent.versionSelector = 1;
    agent.vendorName = strdup("ve\"sta");
    vesta_hbbtv_send_event(E_USER_AGENT_INFO, record(&HBBTV_EventData::userAgent, agent));
    vesta_hbbtv_send_event(static_cast<HBBTV_EventType>(77), nullptr);
    tuneIn();
    say("is set", veif_applicationDestroyedListener == hearDestroyed);
    say("window", vesta_hbbtv_get_window_identifier(browser().window(1)) == window);
    say("broadcast", vesta_hbbtv_get_broadcast_window() == window);
    say("page", vesta_hbbtv_get_tavo_window(window) == browser().window(1));
    say("within", vesta_hbbtv_is_within_boundaries(window, "http://a.example/b?c=d#e"));
    say("hbbtv", vesta_hbbtv_is_hbbtv_window(browser().window(2)));

    TavoVestaEventData data = {};
    data.url = "http://a.example/index.html?user=me";
    tell(TAVO_VESTA_EVT_URL_CHANGED, data);
    data.load_status = 0;
    data.http_status = 200;
    tell(TAVO_VESTA_EVT_LOADING_FINISHED, data);
    char first, second;
    load("dvb://1.2.3.4/file", &first);
    load("dvb://1.2.3.4/missing", &second);
    data.second_url = "http://a.example/data.json";
    data.request_id = nullptr;
    tell(TAVO_VESTA_EVT_XHR_PERMISSION, data);
    say("permission", reinterpret_cast<uintptr_t>(data.request_id));

    void* application = nullptr;
    say("application", native_AppManGetApplicationId(1, &application, &application));
    double value = 0;
    say("keys", native_KeySetSetValue(application, 0x1 + 0x2, &value));
    say("granted", value);
    say("keys", native_KeySetGetValue(nullptr, &value));
    say("maximum", native_KeySetGetMaximumValue(1, &value));
    say("memory", native_AppPrivateDataGetFreeMem(1, &value));
    say("memory", value);
    press(TAVO_VK_RED);
    press(TAVO_VK_YELLOW);
    say("trusted", native_PermissionsIsTrusted(1, "http://a.example/"));
    say("related", native_PermissionsIsBroadcastRelated(1, nullptr));
    void* channel = nullptr;
    say("channel", native_AppPrivateDataGetCurrentChannel(application, &channel));
    long number = 0;
    say("number", native_AppManGetWindowOfApplication(application, &number));
    say("number", number);
    say("show", native_ApplicationShow(application));
    say("hide", native_ApplicationHide(application));
    const auto passed = [](int mark) { return reinterpret_cast<void*>(mark * 16l); };
    say("subscribe", native_BroadcastAddStreamEventListener("dvb://1.2.3/go", passed(1), passed(2),
                                                            nullptr, passed(1), 1));
    say("subscribe", native_BroadcastAddXMLStreamEventListener(passed(1), nullptr, 1.5, -1e300,
                                                               nullptr, nullptr, passed(3), 1));
    HBBTV_StreamEventData stream = {};
    stream.callback = hearStreamEvent;
    stream.value1 = 5;
    stream.string1 = strdup("go\n");
    stream.value2 = 6;
    vesta_hbbtv_send_event(E_DSMCC_STREAM_EVENT, record(&HBBTV_EventData::streamEvent, stream));
    run();
    say("unsubscribe", native_BroadcastRemoveStreamEventListener("dvb://1.2.3/go", passed(1),
                                                                 passed(2), nullptr, passed(1), 1));
    say("unsubscribe", native_BroadcastRemoveAllStreamEventListeners(passed(1), 1));
    vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
    run();
    veif_applicationManagerListener = nullptr;
    vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
    run();
    void* other = nullptr;
    say("create", native_ApplicationCreateApplication("http://a.example/child.html?token=1", 1,
                                                      application, &other));
    run();
    say("set channel", native_AppManNotifySetChannelCalled(1, "http://a.example/", &first));
    say("destroy", native_ApplicationDestroyApplication(application));
    run();
    say("time shift", vesta_hbbtv_set_time_shifted(window, 1));
    vesta_hbbtv_release_window(window);
    vesta_hbbtv_shutdown();
    vesta_hbbtv_set_sendevent_condition(nullptr, nullptr);
}

void shutdownFromInside()
{
    void* const window = begin();
    vesta_hbbtv_add_notification_listener(second);
    whileStarting = [] { vesta_hbbtv_shutdown(); };
    tuneIn();
    vesta_hbbtv_release_window(window);
    // The places of the forgotten listeners serve others.
    vesta_hbbtv_init(browser().handle());
    vesta_hbbtv_add_notification_listener(second);
    vesta_hbbtv_add_notification_listener(first);
    vesta_hbbtv_set_broadcast_window(vesta_hbbtv_create_window());
    double memory = 0;
    native_AppPrivateDataGetFreeMem(1, &memory);
    say("memory", memory);
    vesta_hbbtv_init(browser().handle());
    vesta_hbbtv_shutdown();
}

/// What is asked for from inside of a call is not what the library calls itself.
void callsBack()
{
    void* const window = begin();
    whileStarting = [window] {
        say("broadcast", vesta_hbbtv_get_broadcast_window() == window);
        say("tick", vesta_hbbtv_tick());
        vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
        say("tick", vesta_hbbtv_tick());
        say("tick", vesta_hbbtv_tick());
        veif_applicationDestroyedListener = hearDestroyed;
    };
    tuneIn();
    vesta_hbbtv_shutdown();
}

void throwsAndGoesOn()
{
    begin();
    whileCompleting = [] { throw std::bad_alloc(); };
    tuneIn();
    run();
    vesta_hbbtv_shutdown();
}

void crashes()
{
    begin();
    whileStarting = [] { std::abort(); };
    tuneIn();
}

/// Ends the program at the next line of the log, which no record has.
class DeadlyLog : public LoggingOutput {
public:
    DeadlyLog() : LoggingOutput(LogLevel(1)) {}
    void output(LogEntry&) override { std::abort(); }
};

/// The library is in the middle of a tick, and has called nobody.
void crashesInsideTheLibrary()
{
    begin();
    vesta_hbbtv_tick();
    Logging::getInstance()->addOutput(new DeadlyLog);
    vesta_hbbtv_send_event(E_DSMCC_FILE_READY, nullptr);
    vesta_hbbtv_tick();
}

void many()
{
    vesta_hbbtv_init(browser().handle());
    addMany(std::make_integer_sequence<int, 66>());
    double memory = 0;
    native_AppPrivateDataGetFreeMem(1, &memory);
    vesta_hbbtv_shutdown();
}

void sendsFromAnotherThread()
{
    begin();
    std::thread([] {
        vesta_hbbtv_send_event(E_CHANNEL_CHANGE, nullptr);
        vesta_hbbtv_send_event(E_AIT_SECTION, section(AITSection().version(1).add(launcher())));
    }).join();
    vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);  // after those of the other thread
    run();
    vesta_hbbtv_shutdown();
}

/// Who waits is woken, whoever gets the mutex first.
void waitsForAnotherThread()
{
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    vesta_hbbtv_set_sendevent_condition(&condition, &mutex);
    begin();
    pthread_mutex_lock(&mutex);
    std::thread sender([] { vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr); });
    while (!vesta_hbbtv_tick())
        pthread_cond_wait(&condition, &mutex);
    pthread_mutex_unlock(&mutex);
    sender.join();
    say("woken");
    vesta_hbbtv_shutdown();
}

/// Many threads send, and each record has to be run and freed.
void sendsFromManyThreads()
{
    begin();
    const int each = 200;
    std::atomic<int> alive{4};
    std::vector<std::thread> senders;
    for (int sender = 0; sender < 4; ++sender) {
        senders.emplace_back([&alive] {
            for (int sent = 0; sent < each; ++sent) {
                HBBTV_StreamEventData stream = {};
                stream.callback = hearStreamEvent;
                stream.string1 = strdup("many");
                stream.value1 = 1;
                vesta_hbbtv_send_event(E_DSMCC_STREAM_EVENT,
                                       record(&HBBTV_EventData::streamEvent, stream));
            }
            --alive;
        });
    }
    while (alive > 0)
        vesta_hbbtv_tick();
    for (std::thread& sender : senders)
        sender.join();
    run();
    vesta_hbbtv_shutdown();
}

/// What is sent where there is no queue stays the sender's.
void sendsToNobody()
{
    HBBTV_EventData* const data = record(&HBBTV_EventData::profiles, HBBTV_ProfilesEventData{1});
    vesta_hbbtv_send_event(E_SUPPORTED_PROFILES, data);
    std::thread([data] { vesta_hbbtv_send_event(E_SUPPORTED_PROFILES, data); }).join();
    begin();
    vesta_hbbtv_shutdown();
    std::thread([data] { vesta_hbbtv_send_event(E_SUPPORTED_PROFILES, data); }).join();
    say("still there", data->profiles.supportedProfiles);
    std::free(data);
    vesta_hbbtv_init(browser().handle());
    vesta_hbbtv_shutdown();
}

/// While this thread has calls under way; there is no queue yet, nor any more.
void sendsToNobodyFromManyThreads()
{
    vesta_hbbtv_add_notification_listener(first);
    vesta_hbbtv_tick();
    double memory = 0;
    for (int time = 0; time < 2; ++time) {
        std::atomic<int> alive{4};
        std::vector<std::thread> senders;
        for (int sender = 0; sender < 4; ++sender) {
            senders.emplace_back([&alive] {
                for (int sent = 0; sent < 100; ++sent)
                    vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
                --alive;
            });
        }
        for (int calls = 0; calls < 50 || alive > 0; ++calls) {
            native_AppPrivateDataGetFreeMem(1, &memory);
            vesta_hbbtv_tick();
        }
        for (std::thread& sender : senders)
            sender.join();
        begin();
        vesta_hbbtv_shutdown();
        vesta_hbbtv_tick();
        vesta_hbbtv_add_notification_listener(first);
    }
}

/// The record's reader is this program, and reads nothing until another thread has sent what it
/// had to.
void sendsWhileTheRecordWaits()
{
    const int pipe = open(std::getenv("VESTA_RECORD"), O_RDONLY | O_NONBLOCK);
    fcntl(pipe, F_SETPIPE_SZ, 4096);
    std::atomic<bool> isOver{false};
    begin();
    std::thread sender([pipe, &isOver] {
        int waiting = 0;
        const int longestLine = 1024;
        while (waiting < fcntl(pipe, F_GETPIPE_SZ) - longestLine)
            ioctl(pipe, FIONREAD, &waiting);
        for (int sent = 0; sent < 1000; ++sent)
            vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
        char bytes[4096];
        while (!isOver || read(pipe, bytes, sizeof(bytes)) > 0) {
            if (read(pipe, bytes, sizeof(bytes)) <= 0)
                std::this_thread::yield();
        }
    });
    for (int time = 0; time < 1000; ++time) {
        vesta_hbbtv_send_event(E_HTTP_AVAILABLE, nullptr);
        vesta_hbbtv_tick();
    }
    run();
    vesta_hbbtv_shutdown();
    isOver = true;
    sender.join();
    say("over");
}

std::string fileType = "text/html";

/// A file in blocks that are handed on whole, in others that are not, and one that was there
/// before.
void loadsFiles()
{
    begin();
    tuneIn();
    char load1, load2;
    load("dvb://1.2.3.4/file", &load1);
    load("dvb://1.2.3.4/file", &load2);
    vesta_hbbtv_shutdown();
}

// "s3cret" is what a record is not to have that leaves queries out, "shown" what it has all the
// same.
#define SECRET_URL "http://me:s3cret@host.example/shown-path;shown-parameter?s3cret#s3cret"
#define SECRET_TEXT "shown-text (" SECRET_URL ") \"http://\""

char* secretText(int number)
{
    const std::string text = "see http://s3cret@a.example/?s3cret#s3cret, shown-" +
                             std::to_string(number) + " https://b.example/#s3cret";
    return strdup(text.c_str());
}

/// Wherever a URL, or a text with one, crosses the boundary.
void hasSecrets()
{
    void* const window = begin();
    HBBTV_UserAgentEventData agent = {};
    agent.versionSelector = 1;
    agent.capabilities = secretText(1);
    agent.vendorName = secretText(2);
    agent.modelName = secretText(3);
    agent.softwareVersion = secretText(4);
    agent.hardwareVersion = secretText(5);
    agent.reserved = secretText(6);
    vesta_hbbtv_send_event(E_USER_AGENT_INFO, record(&HBBTV_EventData::userAgent, agent));
    vesta_hbbtv_send_event(E_CHANNEL_CHANGE, nullptr);
    const AITEntry entry = AITEntry(0x0A, 1)
                               .name("shown-name of http://me:s3cret@a.example/?s3cret")
                               .http(1, "http://me:s3cret@host.example/")
                               .location("shown-path;shown-parameter?s3cret#s3cret");
    vesta_hbbtv_send_event(E_AIT_SECTION, section(AITSection().version(1).add(entry)));
    run();
    say("within", vesta_hbbtv_is_within_boundaries(window, SECRET_URL));

    browser().loadingURL = SECRET_URL;
    TavoVestaEventData data = {};
    data.url = SECRET_URL;
    tell(TAVO_VESTA_EVT_URL_CHANGED, data);
    data.second_url = SECRET_URL "2";
    tell(TAVO_VESTA_EVT_XHR_PERMISSION, data);
    fileType = "text/html; see=http://m.example/?s3cret";
    char first, second;
    load("dvb://1.2.3.4/file?s3cret#s3cret", &first);
    load("dvb://1.2.3.4/file", &second);

    void* application = nullptr;
    void* other = nullptr;
    native_AppManGetApplicationId(1, nullptr, &application);
    say("trusted", native_PermissionsIsTrusted(1, SECRET_URL));
    say("related", native_PermissionsIsBroadcastRelated(1, SECRET_URL));
    native_BroadcastAddStreamEventListener(SECRET_URL, nullptr, nullptr, nullptr, nullptr, 1);
    native_BroadcastRemoveStreamEventListener(SECRET_URL, nullptr, nullptr, nullptr, nullptr, 1);
    HBBTV_StreamEventData stream = {};
    stream.callback = hearStreamEvent;
    stream.string1 = secretText(7);
    stream.string2 = secretText(8);
    stream.string3 = secretText(9);
    stream.string4 = strdup(SECRET_TEXT);
    vesta_hbbtv_send_event(E_DSMCC_STREAM_EVENT, record(&HBBTV_EventData::streamEvent, stream));
    run();
    say("create", native_ApplicationCreateApplication(SECRET_URL, 1, application, &other));
    run();
    native_AppManNotifySetChannelCalled(1, SECRET_URL, &first);
    HBBTV_StartURLEventData start = {};
    start.window = window;
    start.url = strdup(SECRET_URL);
    vesta_hbbtv_send_event(E_START_BROADCAST_INDEPENDENT_APPLICATION,
                           record(&HBBTV_EventData::url, start));
    run();
#ifdef VESTA_HAS_KIT
    void* const another = vesta_hbbtv_create_window();
    const char document[] = "<a>s3cret</a>";
    const HBBTV_KitXMLAITResult result =
        hbbtv_kit_load_xml_ait(another, document, sizeof(document) - 1, SECRET_URL);
    say("document", result.status);
    vesta_hbbtv_release_window(another);
#endif
    // A state that a part of the record can begin with, which has the user agent in it.
    vesta_hbbtv_send_event(E_TERMINATE_APPLICATION,
                           record(&HBBTV_EventData::window, HBBTV_WindowEventData{window}));
    run();
    vesta_hbbtv_send_event(E_CHANNEL_CHANGE, nullptr);
    run();
    vesta_hbbtv_shutdown();
}

char loadOfAll;

/// @param times how often the viewer zaps
void zaps(int times)
{
    void* const window = begin();
    HBBTV_UserAgentEventData agent = {};
    agent.versionSelector = 1;
    agent.modelName = strdup("zapper");
    vesta_hbbtv_send_event(E_USER_AGENT_INFO, record(&HBBTV_EventData::userAgent, agent));
    vesta_hbbtv_send_event(E_HTTP_UNAVAILABLE, nullptr);
    vesta_hbbtv_send_event(E_HTTP_AVAILABLE, nullptr);
    void* const other = vesta_hbbtv_create_window();
    vesta_hbbtv_set_time_shifted(other, 1);
    vesta_hbbtv_release_window(vesta_hbbtv_create_window());
    veif_applicationDestroyedListener = hearDestroyed;
    for (int time = 0; time < times; ++time) {
        tuneIn();
        load("dvb://1.2.3.4/file", &loadOfAll);
        vesta_hbbtv_send_event(E_TERMINATE_APPLICATION,
                               record(&HBBTV_EventData::window, HBBTV_WindowEventData{window}));
        run();
        vesta_hbbtv_send_event(E_CHANNEL_CHANGE, nullptr);
        run();
    }
    tuneIn();
    load("dvb://1.2.3.4/file", &loadOfAll);
    vesta_hbbtv_shutdown();
}

/// A table stays for good, so that no state is reached in which a record could begin.
void staysTunedIn()
{
    begin();
    tuneIn();
    for (int time = 0; time < 200; ++time) {
        vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
        run();
    }
    vesta_hbbtv_shutdown();
}

/// The same twice, with a zap after each, and then a table that comes late.
void staysAndZaps()
{
    void* const window = begin();
    for (int stay = 0; stay < 2; ++stay) {
        tuneIn();
        for (int time = 0; time < 200; ++time) {
            vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
            run();
        }
        vesta_hbbtv_send_event(E_TERMINATE_APPLICATION,
                               record(&HBBTV_EventData::window, HBBTV_WindowEventData{window}));
        run();
        vesta_hbbtv_send_event(E_CHANNEL_CHANGE, nullptr);
        run();
    }
    tuneIn();
    vesta_hbbtv_shutdown();
}

/// A child process goes its own way.
void forks()
{
    begin();
    vesta_hbbtv_tick();
    const pid_t child = fork();
    if (child == 0)
        std::exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    vesta_hbbtv_tick();
    vesta_hbbtv_shutdown();
}

/// As a child whose end shuts the library down.
void forksAndCalls()
{
    begin();
    const pid_t child = fork();
    if (child == 0) {
        vesta_hbbtv_shutdown();
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    tuneIn();
    vesta_hbbtv_shutdown();
}

/// Children begin while other threads send, and call the library until they end.
void forksAmongThreads()
{
    begin();
    const int children = 40;
    std::atomic<int> begun{0};
    std::atomic<bool> areOver{false};
    std::vector<std::thread> senders;
    for (int sender = 0; sender < 3; ++sender) {
        senders.emplace_back([&begun, &areOver] {
            for (int child = 1; child <= children; ++child) {
                while (begun < child)
                    std::this_thread::yield();
                for (int sent = 0; sent < 100; ++sent)
                    vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
            }
            // To ThreadSanitizer a thread that has ended when a child begins is one that the child
            // forgot to join.
            while (!areOver)
                std::this_thread::yield();
        });
    }
    int ended = 0;
    while (begun < children) {
        ++begun;
        const pid_t child = fork();
        if (child == 0) {
            vesta_hbbtv_send_event(E_LOW_MEMORY, nullptr);
            vesta_hbbtv_get_broadcast_window();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ended += WIFEXITED(status) && WEXITSTATUS(status) == 0;
        vesta_hbbtv_tick();
    }
    areOver = true;
    for (std::thread& sender : senders)
        sender.join();
    run();
    vesta_hbbtv_shutdown();
    say("children that ended", ended);
}

/// As a service whose log went away.
void losesItsErrorOutput()
{
    int ends[2] = {};
    if (pipe(ends) != 0 || dup2(ends[1], STDERR_FILENO) < 0)
        std::abort();
    close(ends[0]);
    close(ends[1]);
    begin();
    tuneIn();
    vesta_hbbtv_shutdown();
}

/// A service without a console, whose first file is its standard input.
void closesItsStreams()
{
    close(0);
    begin();
    tuneIn();
    vesta_hbbtv_shutdown();
    char byte;
    if (read(0, &byte, 1) != -1)
        std::abort();
}

void ticksToTheEnd()
{
    begin();
    for (int time = 0; time < 25; ++time)
        vesta_hbbtv_tick();
}

void doesNothing()
{
}

std::string fileBytes(const std::string& path)
{
    if (path != "1.2.3.4/file")
        return {};
    std::string bytes;
    for (int byte = 0; byte < 300; ++byte)
        bytes += static_cast<char>(byte * 7);
    return bytes;
}

struct OpenFile {
    std::string bytes;
    size_t position = 0;
    std::string lent;
};
std::map<void*, OpenFile> openFiles;

}  // namespace

extern "C" {

unsigned int dsmcc_get_file(const char* path, void* id)
{
    say(std::string("get file ") + path);
    const std::string bytes = fileBytes(path);
    if (bytes.empty())
        return DSMCC_ERROR;
    openFiles[id] = {bytes, 0, {}};
    return DSMCC_OK;
}

unsigned int dsmcc_get_mime_type(void*, char** mimeType)
{
    *mimeType = strdup(fileType.c_str());
    return DSMCC_OK;
}

unsigned int dsmcc_read(void* id, char** buffer, unsigned int* length)
{
    OpenFile& file = openFiles[id];
    file.lent = file.bytes.substr(file.position, 256);
    file.position += file.lent.size();
    *buffer = &file.lent[0];
    *length = static_cast<unsigned int>(file.lent.size());
    return DSMCC_OK;
}

unsigned int dsmcc_close_file(void* id)
{
    say("close file", openFiles.erase(id));
    return DSMCC_OK;
}

void hbbtv_ait_completed(unsigned char version)
{
    say("completed", static_cast<int>(version));
    if (whileCompleting)
        std::exchange(whileCompleting, nullptr)();
}

int hbbtv_keyset_get_supported_values(void)
{
    return 0xFF;
}
}

extern "C" int runStory(int count, char** arguments)
{
    const std::map<std::string, std::function<void()>> stories = {
        {"everything", everything},
        {"shutdown-from-inside", shutdownFromInside},
        {"calls-back", callsBack},
        {"throws", throwsAndGoesOn},
        {"crashes", crashes},
        {"crashes-inside-the-library", crashesInsideTheLibrary},
        {"many-listeners", many},
        {"another-thread", sendsFromAnotherThread},
        {"waits", waitsForAnotherThread},
        {"many-threads", sendsFromManyThreads},
        {"sends-to-nobody", sendsToNobody},
        {"many-to-nobody", sendsToNobodyFromManyThreads},
        {"record-waits", sendsWhileTheRecordWaits},
        {"files", loadsFiles},
        {"secrets", hasSecrets},
        {"zaps", [] { zaps(40); }},
        {"zaps-once", [] { zaps(1); }},
        {"stays-tuned-in", staysTunedIn},
        {"stays-and-zaps", staysAndZaps},
        {"forks", forks},
        {"forks-and-calls", forksAndCalls},
        {"forks-among-threads", forksAmongThreads},
        {"loses-its-error-output", losesItsErrorOutput},
        {"closes-its-streams", closesItsStreams},
        {"ticks", ticksToTheEnd},
        {"nothing", doesNothing},
    };
    const auto story = stories.find(count > 1 ? arguments[1] : "");
    if (story == stories.end())
        return 2;
    story->second();
    for (const std::string& line : Journal::instance().lines())
        std::puts(line.c_str());
    return 0;
}

#ifndef VESTA_PLUGIN
int main(int count, char** arguments)
{
    return runStory(count, arguments);
}
#endif
