// The demo servers that scripts/run starts: the gallery server, the ad server,
// the icon server, the three outside networks' stand-ins and the store server,
// each on a free loopback port, answering from the plain files of demo/.
//
//   vorl-demo [--answers DIR] --settings-file FILE
//
// When every server listens, FILE receives the settings that point the
// application at them, one "name=value" a line. The servers run until the
// program is signalled (or its parent ends).
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/Reader.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names that may come from a request and name a file: no folders, no dots first.
bool isPlainName(const std::string& name) {
    return !name.empty() && name.size() < 100 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
           });
}

// Makes a zip archive of a folder's files (names relative to the folder).
std::string zipOfFolder(const fs::path& folder) {
    char temporary[] = "/tmp/vorl-demo-pack-XXXXXX";
    int fd = mkstemp(temporary);
    if (fd < 0) return {};
    close(fd);
    zipFile zf = zipOpen64(temporary, APPEND_STATUS_CREATE);
    bool ok = zf != nullptr;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (!ok) break;
        std::string name = fs::relative(file, folder).generic_string();
        std::string content = readFile(file);
        zip_fileinfo info{};
        ok = zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK &&
             zipCloseFileInZip(zf) == ZIP_OK;
    }
    if (zf && zipClose(zf, nullptr) != ZIP_OK) ok = false;
    std::string bytes = ok ? readFile(temporary) : std::string();
    fs::remove(temporary);
    return bytes;
}

class Demo {
public:
    explicit Demo(fs::path answers) : _answers(std::move(answers)) {}

    // Binds every server to a free port; false when one cannot be bound.
    bool bind() {
        for (const char* name : {"gallery", "ads", "icons", "admob", "mobclix", "quattro", "store"}) {
            auto server = std::make_unique<httplib::Server>();
            int port = server->bind_to_any_port("127.0.0.1");
            if (port <= 0) return false;
            _base[name] = "http://127.0.0.1:" + std::to_string(port);
            _servers[name] = std::move(server);
        }
        return true;
    }

    void route() {
        routeGallery(*_servers["gallery"]);
        routeAds(*_servers["ads"]);
        _servers["icons"]->set_mount_point("/icons", (_answers / "icons").string());
        for (const char* network : {"admob", "mobclix", "quattro"}) routeNetwork(*_servers[network], network);
        routeStore(*_servers["store"]);
    }

    // The settings that point the application at these servers.
    std::string settings() const {
        auto base = [&](const char* name) { return _base.at(name); };
        return "gallery.base=" + base("gallery") + "\n" +
               "app.fullEditionUrl=" + base("gallery") + "/pages/full-edition.html\n" +
               "ads.server=" + base("ads") + "/\n" +
               "ads.icons=" + base("icons") + "/icons/\n" +
               "adnetworks.admob.server=" + base("admob") + "/ad\n" +
               "adnetworks.mobclix.server=" + base("mobclix") + "/ad\n" +
               "adnetworks.quattro.server=" + base("quattro") + "/ad\n" +
               "store.server=" + base("store") + "/\n";
    }

    // The sockets listen from bind() on: a request made before a server's
    // thread accepts it waits in the queue.
    void start() {
        for (auto& [name, server] : _servers) _threads.emplace_back([s = server.get()] { s->listen_after_bind(); });
    }

    void stop() {
        for (auto& [name, server] : _servers) server->stop();
        for (auto& t : _threads) t.join();
    }

private:
    // An answer file with the servers' addresses put in for {gallery},
    // {ads}, {icons}, {store}, ...
    std::string answer(const fs::path& relative) const {
        std::string text = readFile(_answers / relative);
        for (const auto& [name, base] : _base) {
            const std::string mark = "{" + name + "}";
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + base.size()))
                text.replace(at, mark.size(), base);
        }
        return text;
    }

    void routeGallery(httplib::Server& s) {
        for (const auto& [path, file] : std::map<std::string, std::string>{{"/php/news.php", "gallery/news.txt"},
                                                                            {"/php/video_vorl.php", "gallery/videos.txt"},
                                                                            {"/php/upload_vorl.php", "gallery/upload.txt"}})
            s.Post(path, [this, file = file](const httplib::Request&, httplib::Response& res) {
                res.set_content(answer(file), "text/plain; charset=utf-8");
            });
        s.set_mount_point("/pages", (_answers / "gallery" / "pages").string());
        s.set_mount_point("/videos", (_answers / "gallery" / "videos").string());
    }

    void routeAds(httplib::Server& s) {
        // The answers in turn, one a request, from the first again after the last.
        s.Post("/Services/PubAd.svc/GetSingleAdPlacement", [this](const httplib::Request&, httplib::Response& res) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(_answers / "ads" / "answers"))
                if (entry.path().extension() == ".json") files.push_back(fs::relative(entry.path(), _answers));
            std::sort(files.begin(), files.end());
            if (files.empty()) return;
            std::size_t turn = _adTurn++ % files.size();
            res.set_content(answer(files[turn]), "text/json");
        });
        // A click's answer is the file named by the ad's "clkData".
        s.Post("/Services/PubAd.svc/Click", [this](const httplib::Request& req, httplib::Response& res) {
            std::string name;
            if (auto body = platform::json::Reader::parse(req.body); body && body->isObject())
                if (const auto* data = body->member("data"); data && data->isObject())
                    if (const auto* enc = data->member("encData"); enc && enc->string()) name = *enc->string();
            fs::path file = fs::path("ads") / "clicks" / (name + ".json");
            if (!isPlainName(name) || !fs::is_regular_file(_answers / file)) {
                res.set_content(R"({"type":"cr","cookie":[],"message":""})", "text/json");
                return;
            }
            res.set_content(answer(file), "text/json");
        });
        for (const char* path : {"/Services/PubAd.svc/Track", "/Services/Log.svc/UploadCrashLog"})
            s.Post(path, [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "text/json"); });
        s.Get("/ConfirmDownload.aspx", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("OK", "text/plain");
        });
        s.set_mount_point("/images", (_answers / "ads" / "images").string());
    }

    void routeNetwork(httplib::Server& s, const std::string& network) {
        s.Get("/ad", [this, network](const httplib::Request&, httplib::Response& res) {
            res.set_content(answer(fs::path("networks") / (network + ".json")), "application/json");
        });
    }

    void routeStore(httplib::Server& s) {
        s.Post("/GetProductContent", [this](const httplib::Request& req, httplib::Response& res) {
            std::string id;
            if (auto body = platform::json::Reader::parse(req.body); body && body->isObject())
                if (const auto* p = body->member("productId"); p && p->string()) id = *p->string();
            fs::path file = fs::path("store") / "products" / (id + ".json");
            if (!isPlainName(id) || !fs::is_regular_file(_answers / file)) {
                res.status = 404;
                return;
            }
            res.set_content(answer(file), "text/json");
        });
        // Each pack is zipped from its folder of plain files, once, when first asked for.
        s.Get(R"(/content/([A-Za-z0-9_-]+)\.zip)", [this](const httplib::Request& req, httplib::Response& res) {
            std::string id = req.matches[1];
            fs::path folder = _answers / "store" / "packs" / id;
            if (!fs::is_directory(folder)) {
                res.status = 404;
                return;
            }
            std::lock_guard lock(_packsMutex);
            auto& bytes = _packs[id];
            if (bytes.empty()) bytes = zipOfFolder(folder);
            res.set_content(bytes, "application/zip");
        });
    }

    fs::path _answers;
    std::map<std::string, std::unique_ptr<httplib::Server>> _servers;
    std::map<std::string, std::string> _base;
    std::vector<std::thread> _threads;
    std::atomic<std::size_t> _adTurn{0};
    std::mutex _packsMutex;
    std::map<std::string, std::string> _packs;
};

int usage(const char* why) {
    std::fprintf(stderr, "vorl-demo: %s\nusage: vorl-demo [--answers DIR] --settings-file FILE\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path answers = VORL_DEMO_DIR;
    fs::path settingsFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--answers" || arg == "--settings-file") && i + 1 < argc)
            (arg == "--answers" ? answers : settingsFile) = argv[++i];
        else
            return usage(("unknown argument '" + arg + "'").c_str());
    }
    if (settingsFile.empty()) return usage("--settings-file is needed");
    if (!fs::is_directory(answers / "gallery")) return usage(("no demo answers in " + answers.string()).c_str());

    // Ends with the script that started it, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Demo demo(answers);
    if (!demo.bind()) {
        std::fprintf(stderr, "vorl-demo: cannot listen on a loopback port\n");
        return 1;
    }
    demo.route();
    demo.start();
    // Written whole, then renamed: a reader never sees half of it.
    fs::path partial = settingsFile.string() + ".partial";
    {
        std::ofstream out(partial);
        out << demo.settings();
        if (!out) {
            std::fprintf(stderr, "vorl-demo: cannot write %s\n", partial.c_str());
            demo.stop();
            return 1;
        }
    }
    fs::rename(partial, settingsFile);

    int received = 0;
    sigwait(&signals, &received);
    demo.stop();
    return 0;
}
