/*
 * Delivers a model's notices to its observers and keeps the loading state of models fed by a
 * request. The notice methods wrap an observer callback and pass it to notify, which moves to the
 * main thread if needed. Request methods that send a notice change their flags first, so an
 * observer asking isLoading from its callback finds the change already made.
 */
#include "platform/toolkit/Model.h"

#include <algorithm>

#include "platform/base/BindWeak.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

namespace platform::toolkit {

void Model::addDelegate(const std::shared_ptr<ModelDelegate>& delegate) {
    if (!delegate) return;
    for (auto& d : _delegates)
        if (d.lock() == delegate) return;
    _delegates.push_back(delegate);
}

void Model::removeDelegate(const ModelDelegate* delegate) {
    std::erase_if(_delegates, [&](const std::weak_ptr<ModelDelegate>& d) {
        // An observer that calls this from its destructor can no longer be locked, so its entry
        // goes as an expired one; the pointer comparison serves observers still alive.
        auto p = d.lock();
        return !p || p.get() == delegate;
    });
}

std::vector<std::shared_ptr<ModelDelegate>> Model::delegates() const {
    std::vector<std::shared_ptr<ModelDelegate>> out;
    for (auto& d : _delegates)
        if (auto p = d.lock()) out.push_back(std::move(p));
    return out;
}

void Model::notify(std::function<void(ModelDelegate&, Model&)> notice) {
    if (!base::isMainThread()) {
        // The whole call is repeated on the main thread, so observers are looked up at delivery,
        // not at sending.
        base::post(base::bindWeak(this, &Model::notify, std::move(notice)));
        return;
    }
    // A copy: an observer may come or go while the notice is delivered.
    auto observers = delegates();
    // An observer may drop the last other reference to the model while the loop runs. For a model
    // without a shared owner this is null and does not throw.
    auto keepAlive = weak_from_this().lock();
    for (auto& d : observers) notice(*d, *this);
}

void Model::didStartLoad() { notify([](ModelDelegate& d, Model& m) { d.modelDidStartLoad(m); }); }
void Model::didFinishLoad() { notify([](ModelDelegate& d, Model& m) { d.modelDidFinishLoad(m); }); }
void Model::didFailLoadWithError(const ErrorRef& error) {
    notify([error](ModelDelegate& d, Model& m) { d.modelDidFailLoadWithError(m, error); });
}
void Model::didCancelLoad() { notify([](ModelDelegate& d, Model& m) { d.modelDidCancelLoad(m); }); }
void Model::didUpdateObject(const ObjectRef& object, const IndexPath& indexPath) {
    notify([=](ModelDelegate& d, Model& m) { d.modelDidUpdateObjectAtIndexPath(m, object, indexPath); });
}
void Model::didInsertObject(const ObjectRef& object, const IndexPath& indexPath) {
    notify([=](ModelDelegate& d, Model& m) { d.modelDidInsertObjectAtIndexPath(m, object, indexPath); });
}
void Model::didDeleteObject(const ObjectRef& object, const IndexPath& indexPath) {
    notify([=](ModelDelegate& d, Model& m) { d.modelDidDeleteObjectAtIndexPath(m, object, indexPath); });
}
void URLRequestModel::cancel() {
    if (!_loading) return;
    // The load time stays, so cancelling a load of further pages leaves the model loaded.
    _loading = false;
    _loadingMore = false;
    didCancelLoad();
}

void URLRequestModel::invalidate(bool erase) {
    (void)erase;
    // Makes isLoaded false without a notice; a load under way keeps its flags.
    _loadedTime.reset();
}

void URLRequestModel::requestDidStartLoad(bool more) {
    _loading = true;
    _loadingMore = more;
    didStartLoad();
}

void URLRequestModel::requestDidFinishLoad() {
    _loading = false;
    _loadingMore = false;
    _loadedTime = base::Clock::secondsSince1970();
    didFinishLoad();
}

void URLRequestModel::requestDidFailLoadWithError(const ErrorRef& error) {
    _loading = false;
    _loadingMore = false;
    didFailLoadWithError(error);
}

void URLRequestModel::reset() {
    // Unlike cancel, this also forgets the load time and tells no observer.
    _loadedTime.reset();
    _loading = false;
    _loadingMore = false;
}

}  // namespace platform::toolkit
