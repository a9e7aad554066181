#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ToolkitTypes.h"

namespace platform::toolkit {

// Where a model may take its data from; a bit set handed to `Model::load`.
enum CachePolicy : int {
    CachePolicyNone = 0,
    CachePolicyMemory = 1,
    CachePolicyDisk = 2,
    CachePolicyNetwork = 4,
    CachePolicyDefault = CachePolicyMemory | CachePolicyDisk | CachePolicyNetwork,
    CachePolicyNoCache = CachePolicyNetwork,
};

class Model;

// An observer of a model. Every notice is optional: the empty default body
// stands for "does not answer", so a notice reaches only those that override it.
class ModelDelegate {
public:
    virtual ~ModelDelegate() = default;
    virtual void modelDidStartLoad(Model&) {}
    virtual void modelDidFinishLoad(Model&) {}
    virtual void modelDidFailLoadWithError(Model&, const ErrorRef&) {}
    virtual void modelDidCancelLoad(Model&) {}
    virtual void modelDidUpdateObjectAtIndexPath(Model&, const ObjectRef&, const IndexPath&) {}
    virtual void modelDidInsertObjectAtIndexPath(Model&, const ObjectRef&, const IndexPath&) {}
    virtual void modelDidDeleteObjectAtIndexPath(Model&, const ObjectRef&, const IndexPath&) {}
};

// The model base: a list of observers (not retained) and a loading state.
// The base itself holds nothing and counts as loaded; subclasses load.
// Notices go out on the main thread, to the observers alive at that moment.
class Model : public std::enable_shared_from_this<Model> {
public:
    Model() = default;
    virtual ~Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void addDelegate(const std::shared_ptr<ModelDelegate>& delegate);
    void removeDelegate(const ModelDelegate* delegate);
    std::vector<std::shared_ptr<ModelDelegate>> delegates() const;

    virtual bool isLoaded() const { return true; }
    virtual bool isLoading() const { return false; }
    virtual bool isLoadingMore() const { return false; }
    virtual bool isOutdated() const { return false; }
    // `cachePolicy` is a set of CachePolicy bits; `more` asks for the next page.
    virtual void load(int cachePolicy, bool more) { (void)cachePolicy, (void)more; }
    virtual void cancel() {}
    virtual void invalidate(bool erase) { (void)erase; }

    // Notices to every observer.
    void didStartLoad();
    void didFinishLoad();
    void didFailLoadWithError(const ErrorRef& error);
    void didCancelLoad();
    void didUpdateObject(const ObjectRef& object, const IndexPath& indexPath);
    void didInsertObject(const ObjectRef& object, const IndexPath& indexPath);
    void didDeleteObject(const ObjectRef& object, const IndexPath& indexPath);

private:
    void notify(std::function<void(ModelDelegate&, Model&)> notice);
    std::vector<std::weak_ptr<ModelDelegate>> _delegates;
};

// A model whose data comes from a request: keeps when it was loaded, whether
// it is loading (more), and whether the source has no more to give.
class URLRequestModel : public virtual Model {
public:
    bool isLoaded() const override { return _loadedTime.has_value(); }
    bool isLoading() const override { return _loading; }
    bool isLoadingMore() const override { return _loading && _loadingMore; }
    bool isOutdated() const override { return false; }
    void cancel() override;
    void invalidate(bool erase) override;

    // For subclasses: the request began, ended or failed.
    void requestDidStartLoad(bool more);
    void requestDidFinishLoad();
    void requestDidFailLoadWithError(const ErrorRef& error);
    void reset();

private:
    std::optional<double> _loadedTime;
    bool _loading = false;
    bool _loadingMore = false;
};

}  // namespace platform::toolkit
