/*
 * Turns a model's load state and notices into calls of the loading, model, empty and error hooks.
 * A notice sets marks and calls invalidateView; on screen this updates at once, off screen the
 * marks wait for viewWillAppear. updateViewStates uses up the marks, calling the refresh and load
 * hooks first, then compares what should show with what is showing and calls the show hooks where
 * they differ.
 */
#include "platform/toolkit/ModelViewController.h"

#include "platform/base/BindWeak.h"

namespace platform::toolkit {

ModelViewController::ModelViewController() = default;

ModelViewController::~ModelViewController() {
    if (_model) _model->removeDelegate(this);
}

// A model set inside a constructor (no shared owner yet) is observed as soon
// as the screen is owned.
void ModelViewController::observeIfPending() {
    if (!_observePending || !_model) return;
    if (auto d = base::asDelegate<ModelDelegate>(this)) {
        _model->addDelegate(d);
        _observePending = false;
    }
}

std::shared_ptr<Model> ModelViewController::model() {
    observeIfPending();
    // The flag keeps createModel from being entered again when it, or a hook it calls, asks for
    // the model.
    if (!_model && !_creatingModel) {
        _creatingModel = true;
        createModel();
        _creatingModel = false;
        if (!_model) {
            // The placeholder holds nothing: observing it is enough, there is nothing to refresh.
            _model = std::make_shared<Model>();
            _observePending = true;
            observeIfPending();
        }
    }
    // A call made during createModel, before a model is set, gets a throwaway placeholder that is
    // neither stored nor observed.
    return _model ? _model : std::make_shared<Model>();
}

void ModelViewController::setModel(const std::shared_ptr<Model>& model) {
    if (model == _model) return;
    if (_model) _model->removeDelegate(this);
    _model = model;
    _observePending = _model != nullptr;
    observeIfPending();
    _modelError.reset();
    // Marks everything as not yet reported, so the new model's first load reaches didLoadModel
    // with firstTime true.
    _willLoadInvalid = true;
    _didLoadInvalid = true;
    _didLoadFirstTimeInvalid = true;
    // Inside createModel no refresh starts; if refresh asked for the model, it goes on to load it
    // itself.
    if (_model && !_creatingModel) refresh();
}

void ModelViewController::refresh() {
    auto m = model();
    _refreshInvalid = true;
    bool loading = m->isLoading();
    bool loaded = m->isLoaded();
    // A model already loading takes neither load branch and is only shown again. The placeholder
    // is loaded, so it too ends in the last branch unless shouldLoadMore says otherwise.
    if (!loading && !loaded && shouldLoad()) {
        m->load(CachePolicyDefault, false);
    } else if (!loading && shouldLoadMore()) {
        m->load(CachePolicyDefault, true);
    } else {
        _didLoadInvalid = true;
        invalidateView();
    }
}

void ModelViewController::reload() {
    _modelError.reset();
    model()->load(CachePolicyNetwork, false);
}

void ModelViewController::invalidateView() {
    _viewInvalid = true;
    if (_isViewAppearing) updateView();
}

void ModelViewController::updateView() {
    // Hooks run during an update may call invalidateView; the second test keeps that from
    // recursing.
    if (!_viewInvalid || _updatingView) return;
    _updatingView = true;
    model();  // the placeholder, at least
    updateViewStates();
    _viewInvalid = false;
    _updatingView = false;
}

void ModelViewController::updateViewStates() {
    auto m = model();
    if (_refreshInvalid) {
        _refreshInvalid = false;
        didRefreshModel();
    }
    if (_willLoadInvalid && m->isLoading()) {
        _willLoadInvalid = false;
        willLoadModel();
    }
    // Waits for the load to end. After a failed first load isLoaded is false and the default
    // shouldLoad true, so didLoadModel is not called.
    if (_didLoadInvalid && !m->isLoading() && (m->isLoaded() || !shouldLoad())) {
        bool first = _didLoadFirstTimeInvalid;
        _didLoadInvalid = false;
        _didLoadFirstTimeInvalid = false;
        _showingModel = false;  // shown again below with what was loaded
        didLoadModel(first);
    }

    // Loading may go on over a shown model (loading more); an error takes its place.
    bool wantError = _modelError != nullptr;
    // With the default hooks, a first load gives loading alone, loading more gives model and
    // loading together, and a cancelled first load gives empty.
    bool wantModel = !wantError && (m->isLoaded() || !shouldLoad()) && canShowModel();
    bool wantLoading = m->isLoading();
    bool wantEmpty = !wantModel && !wantLoading && !wantError;

    struct Part {
        bool& showing;
        bool wanted;
        void (ModelViewController::*show)(bool);
    };
    Part model{_showingModel, wantModel, &ModelViewController::showModel};
    Part loading{_showingLoading, wantLoading, &ModelViewController::showLoading};
    Part error{_showingError, wantError, &ModelViewController::showError};
    Part empty{_showingEmpty, wantEmpty, &ModelViewController::showEmpty};
    auto turn = [this](Part& part, bool on) {
        // The flag changes before the hook runs, so a hook that asks isShowingModel gets the new
        // answer.
        part.showing = on;
        (this->*part.show)(on);
    };
    // What leaves goes first, then what comes.
    for (Part* p : {&model, &loading, &error, &empty})
        if (p->showing && !p->wanted) turn(*p, false);
    // Loading comes last, after the model it may have to cover while more is loaded.
    for (Part* p : {&model, &empty, &error, &loading})
        if (p->wanted && !p->showing) turn(*p, true);
}

void ModelViewController::modelDidStartLoad(Model& m) {
    // notify works on a copied observer list, so a notice from a model just replaced can still
    // arrive here.
    if (!isOwnModel(m)) return;
    _willLoadInvalid = true;
    _didLoadInvalid = true;
    invalidateView();
}

void ModelViewController::modelDidFinishLoad(Model& m) {
    if (!isOwnModel(m)) return;
    _modelError.reset();
    _didLoadInvalid = true;
    invalidateView();
}

void ModelViewController::modelDidFailLoadWithError(Model& m, const ErrorRef& error) {
    if (!isOwnModel(m)) return;
    _modelError = error;
    invalidateView();
}

void ModelViewController::modelDidCancelLoad(Model& m) {
    if (!isOwnModel(m)) return;
    // No mark is needed: a request model clears its loading flag before this notice, so the update
    // takes the loading state away.
    invalidateView();
}

void ModelViewController::modelDidUpdateObjectAtIndexPath(Model& m, const ObjectRef&, const IndexPath&) {
    // This does not by itself call showModel again for a model already shown; the update only
    // switches states whose conditions have changed.
    if (isOwnModel(m)) invalidateView();
}

void ModelViewController::modelDidInsertObjectAtIndexPath(Model& m, const ObjectRef&, const IndexPath&) {
    if (isOwnModel(m)) invalidateView();
}

void ModelViewController::modelDidDeleteObjectAtIndexPath(Model& m, const ObjectRef&, const IndexPath&) {
    if (isOwnModel(m)) invalidateView();
}

void ModelViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    observeIfPending();
    // Forces a full comparison even if nothing was marked while the screen was away.
    _viewInvalid = true;
    updateView();
}

void ModelViewController::viewDidUnload() {
    BaseViewController::viewDidUnload();
    // The rebuilt view must be shown afresh.
    _showingLoading = _showingModel = _showingEmpty = _showingError = false;
    // The load marks are left alone, so a model already reported gets showModel for the new view
    // without another didLoadModel.
    _viewInvalid = true;
}

}  // namespace platform::toolkit
