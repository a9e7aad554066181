#pragma once
#include <memory>

#include "platform/toolkit/BaseViewController.h"
#include "platform/toolkit/Model.h"

namespace platform::toolkit {

// A screen that shows a model. It observes its model and, while it is on
// screen, works out after every change which of the states loading, model
// shown, empty and error applies, calling the hooks below as they change.
// Until a model is made or set it works with a placeholder that counts as
// loaded and holds nothing.
class ModelViewController : public BaseViewController, public ModelDelegate {
public:
    ModelViewController();
    ~ModelViewController() override;
    std::string className() const override { return "ModelViewController"; }

    // The model, made on first use (`createModel`, else the placeholder).
    std::shared_ptr<Model> model();
    // Observes the new model (the old one no longer) and refreshes.
    void setModel(const std::shared_ptr<Model>& model);
    bool hasModel() const { return _model != nullptr; }

    const ErrorRef& modelError() const { return _modelError; }

    // Loads when the model is neither loading nor loaded and `shouldLoad`
    // says so, else loads more when `shouldLoadMore` does; otherwise the
    // screen shows the model again.
    void refresh();
    // Loads the model from the network (a shake of the device).
    void reload();
    // Marks the view for an update, done now when on screen.
    void invalidateView();
    void updateView();
    bool isShowingModel() const { return _showingModel; }
    bool isShowingEmpty() const { return _showingEmpty; }
    bool isShowingError() const { return _showingError; }

    // --- Hooks ----------------------------------------------------------
    virtual void createModel() {}
    virtual bool shouldLoad() { return !model()->isLoaded(); }
    virtual bool shouldLoadMore() { return false; }
    virtual bool canShowModel() { return true; }
    virtual void willLoadModel() {}
    virtual void didLoadModel(bool firstTime) { (void)firstTime; }
    virtual void didRefreshModel() {}
    virtual void showLoading(bool show) { (void)show; }
    virtual void showModel(bool show) { (void)show; }
    virtual void showEmpty(bool show) { (void)show; }
    virtual void showError(bool show) { (void)show; }

    // --- Model notices (override and call these to keep the base's part) --
    void modelDidStartLoad(Model& model) override;
    void modelDidFinishLoad(Model& model) override;
    void modelDidFailLoadWithError(Model& model, const ErrorRef& error) override;
    void modelDidCancelLoad(Model& model) override;
    void modelDidUpdateObjectAtIndexPath(Model& model, const ObjectRef& object, const IndexPath& indexPath) override;
    void modelDidInsertObjectAtIndexPath(Model& model, const ObjectRef& object, const IndexPath& indexPath) override;
    void modelDidDeleteObjectAtIndexPath(Model& model, const ObjectRef& object, const IndexPath& indexPath) override;

    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

private:
    bool isOwnModel(const Model& model) const { return _model.get() == &model; }
    void updateViewStates();
    void observeIfPending();

    std::shared_ptr<Model> _model;
    ErrorRef _modelError;
    bool _creatingModel = false;
    bool _observePending = false;
    bool _viewInvalid = true;
    bool _updatingView = false;
    bool _refreshInvalid = false;
    bool _willLoadInvalid = true;
    bool _didLoadInvalid = true;
    bool _didLoadFirstTimeInvalid = true;
    bool _showingLoading = false;
    bool _showingModel = false;
    bool _showingEmpty = false;
    bool _showingError = false;
};

}  // namespace platform::toolkit
