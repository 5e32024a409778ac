// A stand-in for the Google Maps JavaScript API, answered to the page's request for it. It does
// what markerwithlabel.js and the page ask of the API, draws panes, labels and information
// windows into the map's element, and records what happened in window.mapState.
(function () {
  const state = { map: null, markers: [], infoWindows: [], opened: [] };
  window.mapState = state;

  function LatLng(lat, lng) { this.latValue = Number(lat); this.lngValue = Number(lng); }
  LatLng.prototype.lat = function () { return this.latValue; };
  LatLng.prototype.lng = function () { return this.lngValue; };

  function Point(x, y) { this.x = x; this.y = y; }

  const event = {
    addListener(target, name, handler) {
      target.listeners = target.listeners || {};
      (target.listeners[name] = target.listeners[name] || []).push(handler);
      return { target, name, handler };
    },
    addDomListener(element, name, handler) {
      element.addEventListener(name, handler);
      return { element, name, handler };
    },
    trigger(target, name, ...args) {
      ((target.listeners && target.listeners[name]) || []).slice().forEach((h) => h.apply(target, args));
    },
    removeListener(handle) {
      if (handle.element) handle.element.removeEventListener(handle.name, handle.handler);
      else if (handle.target.listeners) {
        const list = handle.target.listeners[handle.name] || [];
        const at = list.indexOf(handle.handler);
        if (at >= 0) list.splice(at, 1);
      }
    },
  };

  function Map(element, options) {
    this.element = element;
    this.zoom = options.zoom;
    this.mapTypeId = options.mapTypeId;
    element.style.position = 'relative';
    element.style.background = '#dfe8d8';
    this.panes = {};
    for (const name of ['overlayImage', 'markerLayer', 'overlayMouseTarget', 'floatPane']) {
      const pane = document.createElement('div');
      pane.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none';
      pane.dataset.pane = name;
      element.appendChild(pane);
      this.panes[name] = pane;
    }
    this.panes.overlayMouseTarget.style.pointerEvents = 'auto';
    state.map = this;
  }
  Map.prototype.setCenter = function (latLng) { this.center = latLng; };
  // Germany and around on the element, for a picture that shows where the markers are.
  Map.prototype.toPixel = function (latLng) {
    const width = this.element.clientWidth || 800;
    const height = this.element.clientHeight || 600;
    return new Point((latLng.lng() - 5) / 11 * width, (56 - latLng.lat()) / 10 * height);
  };

  function MVCObject() {}
  MVCObject.prototype.set = function (key, value) {
    this.values = this.values || {};
    this.values[key] = value;
    event.trigger(this, key + '_changed');
  };
  MVCObject.prototype.get = function (key) { return (this.values || {})[key]; };
  MVCObject.prototype.setValues = function (values) {
    for (const key of Object.keys(values || {})) {
      const setter = 'set' + key.charAt(0).toUpperCase() + key.slice(1);
      if (typeof this[setter] === 'function') this[setter](values[key]);
      else this.set(key, values[key]);
    }
  };

  function Marker(options) {
    this.setValues(options);
    state.markers.push(this);
  }
  Marker.prototype = Object.create(MVCObject.prototype);
  Marker.prototype.constructor = Marker;
  for (const name of ['Map', 'Position', 'ZIndex', 'Visible', 'Title', 'Cursor', 'Clickable', 'Draggable']) {
    const key = name.charAt(0).toLowerCase() + name.slice(1);
    Marker.prototype['set' + name] = function (value) { this.set(key, value); };
    Marker.prototype['get' + name] = function () { return this.get(key); };
  }
  Marker.prototype.getClickable = function () { return this.get('clickable') !== false; };
  Marker.prototype.getVisible = function () { return this.get('visible') !== false; };

  function OverlayView() {}
  OverlayView.prototype = Object.create(MVCObject.prototype);
  OverlayView.prototype.setMap = function (map) {
    this.overlayMap = map;
    // As the real API does: the overlay is added and drawn later, not inside setMap.
    if (map) setTimeout(() => { this.onAdd(); this.draw(); }, 0);
  };
  OverlayView.prototype.getMap = function () { return this.overlayMap; };
  OverlayView.prototype.getPanes = function () { return this.overlayMap.panes; };
  OverlayView.prototype.getProjection = function () {
    const map = this.overlayMap;
    return { fromLatLngToDivPixel: (latLng) => map.toPixel(latLng) };
  };

  function InfoWindow(options) {
    this.content = options.content;
    state.infoWindows.push(this);
  }
  InfoWindow.prototype.open = function (map, anchor) {
    if (!this.element) {
      this.element = document.createElement('div');
      this.element.className = 'info-window';
      this.element.style.cssText = 'position:absolute;background:white;border:1px solid #555;padding:4px;font:12px sans-serif;white-space:pre';
      map.panes.floatPane.appendChild(this.element);
    }
    // Like the real API, a text content is taken as HTML.
    this.element.innerHTML = this.content;
    const at = map.toPixel(anchor.getPosition());
    this.element.style.left = at.x + 10 + 'px';
    this.element.style.top = at.y - 40 + 'px';
    state.opened.push(state.infoWindows.indexOf(this));
  };

  window.google = {
    maps: {
      Map, LatLng, Point, Marker, OverlayView, InfoWindow, event, MVCObject,
      MapTypeId: { ROADMAP: 'roadmap' },
    },
  };
})();
