(function () {
  var svg = document.getElementById('map');
  var view = document.getElementById('view');
  var info = document.getElementById('info');
  var scale = 1, dx = 0, dy = 0, drag = null, drawnScale = 1, pending = false;
  var circles = document.querySelectorAll('#rows circle');
  var counts = document.querySelectorAll('#counts text');
  var radii = Array.prototype.map.call(circles, function (c) { return c.r.baseVal.value; });
  var sizes = Array.prototype.map.call(counts, function (t) { return Number(t.getAttribute('font-size')); });
  // Zoomed in, circles grow only with the square root of the zoom, so that places close
  // together come apart.
  function resize() {
    pending = false;
    if (drawnScale === scale) return;
    drawnScale = scale;
    var shrink = 1 / Math.sqrt(scale);
    for (var i = 0; i < circles.length; ++i) circles[i].r.baseVal.value = radii[i] * shrink;
    for (var j = 0; j < counts.length; ++j) counts[j].setAttribute('font-size', sizes[j] * shrink);
  }
  function apply() {
    view.setAttribute('transform', 'translate(' + dx + ' ' + dy + ') scale(' + scale + ')');
    if (!pending) {
      pending = true;
      requestAnimationFrame(resize);
    }
  }
  function point(event) {
    var p = svg.createSVGPoint();
    p.x = event.clientX;
    p.y = event.clientY;
    return p.matrixTransform(svg.getScreenCTM().inverse());
  }
  // The row's text comes from an attribute and goes in as text: it is never read as code.
  function show(target) {
    var text = target && target.getAttribute ? target.getAttribute('data-info') : null;
    if (text === null) {
      info.style.display = 'none';
      return;
    }
    info.textContent = text;
    info.style.display = 'block';
  }
  svg.addEventListener('wheel', function (event) {
    event.preventDefault();
    var p = point(event);
    var next = Math.min(60, Math.max(0.5, scale * Math.exp(-event.deltaY * 0.0015)));
    dx = p.x - (p.x - dx) * next / scale;
    dy = p.y - (p.y - dy) * next / scale;
    scale = next;
    apply();
  }, { passive: false });
  svg.addEventListener('pointerdown', function (event) {
    drag = { start: point(event), dx: dx, dy: dy, moved: false };
    svg.setPointerCapture(event.pointerId);
  });
  svg.addEventListener('pointermove', function (event) {
    if (!drag) {
      show(event.target);
      return;
    }
    var p = point(event);
    if (Math.abs(p.x - drag.start.x) + Math.abs(p.y - drag.start.y) > 3) {
      drag.moved = true;
      svg.classList.add('dragging');
    }
    if (drag.moved) {
      dx = drag.dx + p.x - drag.start.x;
      dy = drag.dy + p.y - drag.start.y;
      apply();
    }
  });
  svg.addEventListener('pointerup', function (event) {
    var ended = drag;
    drag = null;
    svg.classList.remove('dragging');
    if (ended && !ended.moved)
      show(document.elementFromPoint(event.clientX, event.clientY));
  });
})();
