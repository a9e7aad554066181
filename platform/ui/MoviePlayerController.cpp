#include "platform/ui/MoviePlayerController.h"

#include "platform/base/BindWeak.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
// Players are made and played on the main thread only.
struct MovieState {
    std::vector<std::shared_ptr<MoviePlayerController>> players;
    std::weak_ptr<MoviePlayerController> current;
};
MovieState& movies() {
    static auto* s = base::withReset(new MovieState(), base::ResetLayer::Ui, "movie players",
                                     [](MovieState&) { resetMoviePlayers(); });
    return *s;
}
}  // namespace

std::shared_ptr<MoviePlayerController> MoviePlayerController::create(const std::string& contentURL) {
    auto url = net::Url::parse(contentURL);
    if (!url || !url->scheme() || (!url->host() && !url->isFileUrl())) return nullptr;
    return std::make_shared<MoviePlayerController>(contentURL);
}

MoviePlayerController::MoviePlayerController(std::string contentURL) : _url(std::move(contentURL)) {}

void MoviePlayerController::setScalingMode(int mode) {
    _scalingMode = mode;
    base::NotificationCenter::defaultCenter().post(kMoviePlayerScalingModeDidChangeNotification,
                                                   std::any(weak_from_this().lock()));
}

namespace {
// The full-screen face of a playing movie.
std::shared_ptr<Window> movieWindow(const std::string& url, std::function<void()> done) {
    auto w = std::make_shared<Window>();
    w->setBackgroundColor(Color::black());
    auto title = std::make_shared<Label>(Rect{20, 200, 280, 60});
    title->setBackgroundColor(std::nullopt);
    title->setTextColor(Color::white());
    title->setTextAlignment(TextAlignment::Center);
    title->setNumberOfLines(3);
    title->setText(url);
    w->addSubview(title);
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame({110, 300, 100, 40});
    button->setTitleForState("Done");
    button->addTargetActionForControlEvents(std::move(done), ControlEventTouchUpInside);
    w->addSubview(button);
    return w;
}
}  // namespace

void MoviePlayerController::play() {
    auto self = weak_from_this().lock();
    if (!_playing) {
        _previousKey = Application::shared().keyWindow();
        _window = movieWindow(_url, base::bindWeak(self, &MoviePlayerController::finishPlayback));
        _window->makeKeyAndVisible();
    }
    _playing = true;
    movies().players.push_back(self);
    movies().current = self;
    base::logf("Movie player: playing %@", _url);
    base::NotificationCenter::defaultCenter().post(kMoviePlayerContentPreloadDidFinishNotification, std::any(self));
}

void MoviePlayerController::stop() {
    _playing = false;
    if (_window) {
        _window->setHidden(true);
        _window.reset();
        if (auto key = _previousKey.lock()) key->makeKeyWindow();
    }
}

void MoviePlayerController::finishPlayback() {
    auto self = weak_from_this().lock();
    stop();
    if (movies().current.lock() == self) movies().current.reset();
    base::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackDidFinishNotification, std::any(self));
}

std::vector<std::shared_ptr<MoviePlayerController>> MoviePlayerController::playedPlayers() { return movies().players; }

std::shared_ptr<MoviePlayerController> MoviePlayerController::current() { return movies().current.lock(); }

void resetMoviePlayers() {
    movies().players.clear();
    movies().current.reset();
}

}  // namespace platform::ui
