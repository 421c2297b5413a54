// SPDX-License-Identifier: GPL-3.0-or-later
// The fit page: its controls become isoberg-fit's options, the WebAssembly runs the program's
// own command on the data (Module.runFit) and gives the curves of the plots from the fitted
// model (Module.fitCurves); this script only shows what comes back. Every change refits at
// once; while a change leaves the fit failing, the last good fit stays on screen, marked.
'use strict';
window.isobergFitPage = (function () {
  const $ = (id) => document.getElementById(id);
  const STORE = 'isoberg-fit-choices';
  const CHOICE_IDS = ['fit-kind', 'fit-eos', 'fit-order', 'fit-weights', 'fit-esd', 'fit-columns',
                      'fit-temperature', 'fit-scale', 'fit-thermal', 'fit-volume-unit',
                      'fit-natoms', 'fit-z', 'fit-tref', 'fit-energy-unit', 'fit-atoms'];
  // isoberg-fit's options by the page's controls, for its messages.
  const OPTION_CONTROLS = {
    '--eos': 'fit-eos', '--order': 'fit-order', '--weights': 'fit-weights', '--esd': 'fit-esd',
    '--columns': 'fit-columns', '--temperature': 'fit-temperature', '--scale': 'fit-scale',
    '--thermal': 'fit-thermal', '--volume-unit': 'fit-volume-unit', '--natoms': 'fit-natoms',
    '--z': 'fit-z', '--tref': 'fit-tref', '--energy-unit': 'fit-energy-unit',
    '--atoms': 'fit-atoms', '--energy': 'fit-kind', '--exclude': 'fit-points',
    '--fix': 'fit-parameter-table', '--start': 'fit-parameter-table',
  };
  let choices = null;
  let parameterRows = [];
  const excluded = new Set();
  let shown = null; // the last good fit: {report, curves, kind}
  let scheduled = false;
  let fitted = null; // the options and data of the fit on screen, good or failed

  function labelOf(id) {
    const label = document.querySelector('label[for="' + id + '"]');
    if (label) {
      return label.textContent;
    }
    return id === 'fit-points' ? 'Rows' : 'Parameters';
  }

  // --- choices --------------------------------------------------------------------------

  function fillSelect(select, options, keep) {
    const value = keep ? select.value : null;
    select.replaceChildren(...options.map(([name, label]) => new Option(label, name)));
    if (value !== null && options.some(([name]) => name === value)) {
      select.value = value;
    }
  }

  function formOf(name) {
    return choices.forms.find((form) => form.name === name) || choices.forms[0];
  }

  function fillOrders() {
    const form = formOf($('fit-eos').value);
    const before = $('fit-order').value;
    fillSelect($('fit-order'), form.orders.map((o) => [String(o), String(o)]), false);
    $('fit-order').value = form.orders.includes(Number(before)) ? before : String(form.order);
  }

  function showForKind() {
    const kind = $('fit-kind').value;
    const thermal = kind === 'pv' && $('fit-thermal').value !== '';
    for (const element of document.querySelectorAll('.fit-choices [data-kind]')) {
      const only = element.dataset.kind;
      element.hidden = !(only === kind || (only === 'thermal' && thermal) ||
                         (only === 'isotherm' && kind === 'pv' && !thermal) ||
                         (only === 'units' && (thermal || kind === 'ev')));
    }
  }

  // The parameter rows for the form, order and thermal model, keeping what was typed.
  function fillParameters() {
    const kept = {};
    for (const row of parameterRows) {
      // A row the order implied starts refined once the order frees it.
      if (!row.implied) {
        kept[row.key] = {refine: $('fit-refine-' + row.key).checked,
                         value: $('fit-start-' + row.key).value};
      }
    }
    const kind = $('fit-kind').value;
    parameterRows = JSON.parse(Module.fitParameters($('fit-eos').value,
                                                    Number($('fit-order').value),
                                                    kind === 'pv' ? $('fit-thermal').value : '',
                                                    kind === 'ev'));
    const body = $('fit-parameters');
    body.replaceChildren();
    for (const row of parameterRows) {
      const tr = document.createElement('tr');
      const name = document.createElement('th');
      name.scope = 'row';
      name.textContent = row.label;
      const refineCell = document.createElement('td');
      const refine = document.createElement('input');
      refine.type = 'checkbox';
      refine.id = 'fit-refine-' + row.key;
      refine.checked = !row.implied && (kept[row.key] ? kept[row.key].refine : true);
      refine.disabled = row.implied;
      refine.setAttribute('aria-label', 'Refine ' + row.label);
      refineCell.append(refine);
      const valueCell = document.createElement('td');
      const value = document.createElement('input');
      value.type = 'text';
      value.inputMode = 'decimal';
      value.id = 'fit-start-' + row.key;
      value.value = kept[row.key] ? kept[row.key].value : '';
      value.disabled = row.implied;
      value.setAttribute('aria-label', row.label + ': start or held value');
      valueCell.append(value);
      tr.append(name, refineCell, valueCell);
      body.append(tr);
      updatePlaceholder(row);
    }
  }

  function updatePlaceholder(row) {
    const value = $('fit-start-' + row.key);
    value.placeholder = row.implied ? 'implied by the order'
                      : $('fit-refine-' + row.key).checked ? 'automatic'
                      : row.default === null ? 'needs a value' : String(row.default);
  }

  function saveChoices() {
    const saved = {controls: {}, parameters: {}};
    for (const id of CHOICE_IDS) {
      saved.controls[id] = $(id).value;
    }
    for (const row of parameterRows) {
      saved.parameters[row.key] = {refine: $('fit-refine-' + row.key).checked,
                                   value: $('fit-start-' + row.key).value};
    }
    try {
      localStorage.setItem(STORE, JSON.stringify(saved));
    } catch (e) {
      // A browser that keeps nothing (private windows, a full store) still fits.
    }
  }

  function restoreChoices() {
    let saved = null;
    try {
      saved = JSON.parse(localStorage.getItem(STORE) || 'null');
    } catch (e) {
      saved = null;
    }
    if (!saved) {
      return;
    }
    for (const id of CHOICE_IDS) {
      if (typeof saved.controls[id] === 'string') {
        const element = $(id);
        if (element.tagName !== 'SELECT' ||
            [...element.options].some((o) => o.value === saved.controls[id])) {
          element.value = saved.controls[id];
        }
      }
      if (id === 'fit-eos') {
        fillOrders();
      }
    }
    showForKind();
    fillParameters();
    for (const row of parameterRows) {
      const kept = saved.parameters[row.key];
      if (kept && !row.implied) {
        $('fit-refine-' + row.key).checked = kept.refine;
        $('fit-start-' + row.key).value = kept.value;
        updatePlaceholder(row);
      }
    }
  }

  // --- the command line ----------------------------------------------------------------

  function numberList(values) {
    return values.filter((v) => v.text.trim() !== '')
      .map((v) => v.keyword + '=' + v.text.trim()).join(',');
  }

  // isoberg-fit's options for the controls, or a problem of the controls themselves.
  function commandOf() {
    const kind = $('fit-kind').value;
    const args = [];
    const add = (option, id) => {
      const text = $(id).value.trim();
      if (text !== '') {
        args.push(option, text);
      }
    };
    if (kind === 'ev') {
      args.push('--energy');
      add('--energy-unit', 'fit-energy-unit');
      add('--volume-unit', 'fit-volume-unit');
      add('--atoms', 'fit-atoms');
    }
    args.push('--eos', $('fit-eos').value, '--order', $('fit-order').value);
    if (kind === 'pv') {
      args.push('--weights', $('fit-weights').value, '--esd', $('fit-esd').value);
      add('--scale', 'fit-scale');
      if ($('fit-thermal').value !== '') {
        args.push('--thermal', $('fit-thermal').value);
        add('--volume-unit', 'fit-volume-unit');
        add('--natoms', 'fit-natoms');
        add('--z', 'fit-z');
        add('--tref', 'fit-tref');
      } else {
        add('--temperature', 'fit-temperature');
      }
    }
    add('--columns', 'fit-columns');
    if (excluded.size > 0) {
      args.push('--exclude', [...excluded].sort((a, b) => a - b).join(','));
    }
    const fixes = [];
    const starts = [];
    for (const row of parameterRows) {
      if (row.implied) {
        continue;
      }
      const text = $('fit-start-' + row.key).value;
      if ($('fit-refine-' + row.key).checked) {
        starts.push({keyword: row.keyword, text});
      } else if (text.trim() === '') {
        if (row.default === null) {
          return {problem: row.label + ' is held: it needs a value', control: 'fit-start-' + row.key};
        }
        fixes.push({keyword: row.keyword, text: String(row.default)});
      } else {
        fixes.push({keyword: row.keyword, text});
      }
    }
    if (numberList(fixes) !== '') {
      args.push('--fix', numberList(fixes));
    }
    if (numberList(starts) !== '') {
      args.push('--start', numberList(starts));
    }
    return {args, kind: kind === 'ev' ? 'ev' : $('fit-thermal').value !== '' ? 'pvt' : 'pv'};
  }

  function run(args, data) {
    return JSON.parse(Module.runFit(JSON.stringify(args), data));
  }

  // --- messages ------------------------------------------------------------------------

  function clearMarks() {
    for (const element of document.querySelectorAll('[aria-invalid="true"]')) {
      element.removeAttribute('aria-invalid');
      element.removeAttribute('title');
    }
    $('fit-remedies').replaceChildren();
    $('fit-data-note').textContent = '';
    $('fit-data-note').classList.remove('failed');
  }

  function mark(id, why) {
    const element = $(id);
    if (element) {
      element.setAttribute('aria-invalid', 'true');
      element.title = why;
    }
  }

  function remedy(label, action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('click', () => {
      action();
      changed();
    });
    $('fit-remedies').append(button);
  }

  function parameterByKeyword(keyword) {
    return parameterRows.find((row) => row.keyword === keyword);
  }

  // The program's one line in the page's words: its options named by the controls that give
  // them, the control marked, and a button for the remedy it names.
  function showFailure(line) {
    let text = line.trim().replace(/^isoberg-fit: /, '').replace(/standard input/g, 'the data');
    const hold = text.match(/; hold it with --fix ([a-z0-9]+)=VALUE or refine fewer parameters$/);
    if (hold) {
      const row = parameterByKeyword(hold[1]);
      text = text.slice(0, hold.index) + '; hold it or refine fewer parameters';
      if (row) {
        mark('fit-refine-' + row.key, text);
        remedy('Hold ' + row.label, () => {
          $('fit-refine-' + row.key).checked = false;
          updatePlaceholder(row);
          $('fit-start-' + row.key).focus();
        });
      }
    }
    if (/; try other --start values$/.test(text)) {
      text = text.replace(/; try other --start values$/, '; try other start values');
      mark('fit-parameter-table', text);
    }
    const unweightable = text.match(/^row (\d+) .*\(give its sigmas, leave it out with --exclude, or fit with --weights none\)$/);
    if (unweightable) {
      text = text.replace(/ \(give its sigmas.*\)$/, '');
      const row = Number(unweightable[1]);
      remedy('Leave row ' + row + ' out', () => excluded.add(row));
      remedy('Fit unweighted', () => { $('fit-weights').value = 'none'; });
    }
    if (/more than one temperature/.test(text)) {
      mark('fit-thermal', text);
      remedy('Choose a thermal model', () => {
        if ($('fit-thermal').value === '') {
          $('fit-thermal').value = 'mgd';
        }
        showForKind();
        fillParameters();
        $('fit-thermal').focus();
      });
    }
    const option = text.match(/^(--[a-z-]+): /);
    if (option && OPTION_CONTROLS[option[1]]) {
      mark(OPTION_CONTROLS[option[1]], text);
      text = labelOf(OPTION_CONTROLS[option[1]]) + ': ' + text.slice(option[0].length);
    }
    for (const [name, id] of Object.entries(OPTION_CONTROLS)) {
      text = text.split(name + ' ').join(labelOf(id) + ' ');
    }
    if (/^the data(, line \d+)?/.test(text)) {
      mark('fit-data', text);
      $('fit-data-note').textContent = text;
      $('fit-data-note').classList.add('failed');
    }
    return text;
  }

  // --- results -------------------------------------------------------------------------

  function cell(tag, text) {
    const element = document.createElement(tag);
    element.textContent = text;
    return element;
  }

  function matrixTable(table, caption, names, matrix, digits) {
    table.replaceChildren(cell('caption', caption));
    const head = document.createElement('tr');
    head.append(cell('th', ''), ...names.map((n) => cell('th', n)));
    table.append(head);
    matrix.forEach((values, i) => {
      const tr = document.createElement('tr');
      tr.append(cell('th', names[i]), ...values.map((v) => cell('td', v.toPrecision(digits))));
      table.append(tr);
    });
  }

  function showValues(texts) {
    const body = $('fit-values-body');
    body.replaceChildren();
    for (const [key, text] of Object.entries(texts)) {
      const tr = document.createElement('tr');
      const value = cell('td', text);
      value.id = 'fit-value-' + key;
      tr.append(cell('th', key), value);
      body.append(tr);
    }
  }

  function showStatistics(report, kind) {
    const fit = report.fit;
    let text = 'n ' + fit.n + ', refined ' + fit.refined + ', dof ' + fit.dof + ', chi²/dof ' +
               fit.chi2PerDof.toPrecision(6);
    if (fit.largestResidual !== undefined) {
      text += ', largest |weighted residual| ' + fit.largestResidual.toPrecision(4) + ' (row ' +
              fit.largestResidualRow + ')';
    }
    text += kind === 'ev' ? '' : ', weighting ' + fit.weighting;
    $('fit-statistics').textContent = text + ', esd\'s ' + fit.esd;
    const warnings = $('fit-warnings');
    warnings.replaceChildren(...(fit.warnings || []).map((w) => cell('li', w)));
  }

  function showPoints(report, kind) {
    const table = $('fit-points');
    const columns = kind === 'ev' ? ['V', 'E', 'dE'] : kind === 'pvt' ? ['P', 'V', 'T', 'wres']
                                                                      : ['P', 'V', 'wres'];
    table.replaceChildren(cell('caption', 'Rows: untick or click one to leave it out'));
    const head = document.createElement('tr');
    head.append(cell('th', 'Row'), cell('th', 'Use'), ...columns.map((c) => cell('th', c)));
    table.append(head);
    for (const point of report.points) {
      const tr = document.createElement('tr');
      tr.dataset.row = point.row;
      if (!point.use) {
        tr.classList.add('excluded');
      }
      if (report.fit.largestResidualRow === point.row) {
        tr.classList.add('largest');
      }
      const use = document.createElement('input');
      use.type = 'checkbox';
      use.id = 'fit-row-' + point.row;
      use.checked = point.use;
      use.setAttribute('aria-label', 'Use row ' + point.row);
      const useCell = document.createElement('td');
      useCell.append(use);
      tr.append(cell('td', String(point.row)), useCell,
                ...columns.map((c) => cell('td', typeof point[c] === 'number'
                                                 ? String(Number(point[c].toPrecision(6))) : '')));
      table.append(tr);
    }
  }

  function showOrders(orders) {
    const table = $('fit-orders');
    table.hidden = !orders || orders.length < 2;
    if (table.hidden) {
      return;
    }
    table.replaceChildren(cell('caption', 'The orders compared (F-test: the probability that the ' +
                                          'added parameter is not needed)'));
    const head = document.createElement('tr');
    head.append(cell('th', 'Order'), cell('th', 'chi²/dof'), cell('th', 'F-test'));
    table.append(head);
    for (const line of orders) {
      const tr = document.createElement('tr');
      tr.append(cell('td', String(line.order)),
                cell('td', line.converged ? line.fit.chi2PerDof.toPrecision(6) : line.message || 'failed'),
                cell('td', typeof line.fTestProbability === 'number'
                           ? line.fTestProbability.toPrecision(3) : ''));
      table.append(tr);
    }
  }

  // --- plots ---------------------------------------------------------------------------

  // Each plot is an SVG drawn by d3 in a box of 600 x 360 units, scaled to its element; the
  // downloads are that SVG, and a PNG of it at 1800 x 1080 pixels (6 x 3.6 in at 300 dpi).
  const WIDTH = 600;
  const HEIGHT = 360;
  const MARGIN = {left: 70, right: 16, top: 14, bottom: 46};
  const PNG_SCALE = 3;
  const INK = '#1b1b1b';
  const POINT = '#1a5fb4';
  const CURVE = '#c01c28';

  function finite(values) {
    return values.filter((v) => typeof v === 'number' && Number.isFinite(v));
  }

  // The span of the values with their error bars, widened by 4 % each side.
  function extentOf(lists) {
    const values = finite(lists.flat());
    let [low, high] = d3.extent(values);
    if (low === undefined) {
      return [0, 1];
    }
    if (low === high) {
      low -= 1;
      high += 1;
    }
    const margin = 0.04 * (high - low);
    return [low - margin, high + margin];
  }

  // Blue at the lowest temperature to red at the highest.
  function temperatureColor(low, high) {
    return d3.scaleSequential(d3.interpolateRdYlBu).domain([high, low]);
  }

  // A plot: points with their error bars ({x, y, sx, sy, used, rows, color}), lines
  // ({x, y, color, label, kind}) and the axes' labels.
  function plot(id, {xLabel, yLabel, points = [], lines = [], legend = null}) {
    const element = $(id);
    const svg = d3.create('svg').attr('xmlns', 'http://www.w3.org/2000/svg')
      .attr('viewBox', '0 0 ' + WIDTH + ' ' + HEIGHT).attr('class', 'fit-svg')
      .attr('font-family', 'DejaVu Sans, sans-serif').attr('font-size', 15);
    svg.append('rect').attr('width', WIDTH).attr('height', HEIGHT).attr('fill', '#ffffff');
    const xs = [];
    const ys = [];
    for (const p of points) {
      xs.push(p.x, p.sx ? p.x - p.sx : p.x, p.sx ? p.x + p.sx : p.x);
      ys.push(p.y, p.sy ? p.y - p.sy : p.y, p.sy ? p.y + p.sy : p.y);
    }
    for (const line of lines) {
      xs.push(...line.x);
      ys.push(...line.y);
    }
    const x = d3.scaleLinear().domain(extentOf([xs])).range([MARGIN.left, WIDTH - MARGIN.right]);
    const y = d3.scaleLinear().domain(extentOf([ys])).range([HEIGHT - MARGIN.bottom, MARGIN.top]);
    const frame = svg.append('g').attr('stroke', INK).attr('fill', 'none');
    frame.append('rect').attr('x', MARGIN.left).attr('y', MARGIN.top)
      .attr('width', WIDTH - MARGIN.left - MARGIN.right)
      .attr('height', HEIGHT - MARGIN.top - MARGIN.bottom);
    svg.append('g').attr('transform', 'translate(0,' + (HEIGHT - MARGIN.bottom) + ')')
      .call(d3.axisBottom(x).ticks(7).tickSizeOuter(0));
    svg.append('g').attr('transform', 'translate(' + MARGIN.left + ',0)')
      .call(d3.axisLeft(y).ticks(6).tickSizeOuter(0));
    svg.selectAll('.domain').remove();
    svg.append('text').attr('x', (MARGIN.left + WIDTH - MARGIN.right) / 2).attr('y', HEIGHT - 8)
      .attr('text-anchor', 'middle').attr('fill', INK).text(xLabel);
    svg.append('text').attr('transform', 'translate(16,' + (MARGIN.top + HEIGHT - MARGIN.bottom) / 2 +
                                         ') rotate(-90)')
      .attr('text-anchor', 'middle').attr('fill', INK).text(yLabel);
    const clip = id + '-clip';
    svg.append('clipPath').attr('id', clip).append('rect').attr('x', MARGIN.left)
      .attr('y', MARGIN.top).attr('width', WIDTH - MARGIN.left - MARGIN.right)
      .attr('height', HEIGHT - MARGIN.top - MARGIN.bottom);
    const inside = svg.append('g').attr('clip-path', 'url(#' + clip + ')');
    for (const line of lines) {
      const path = d3.line().x((v) => x(v)).y((_, i) => y(line.y[i]));
      inside.append('path').attr('class', line.kind || 'curve').attr('d', path(line.x))
        .attr('fill', 'none').attr('stroke', line.color || CURVE).attr('stroke-width', 1.5)
        .append('title').text(line.label || '');
    }
    const bars = inside.append('g').attr('class', 'error-bars').attr('stroke-width', 1);
    const marks = inside.append('g');
    for (const p of points) {
      const color = p.color || POINT;
      if (p.sx) {
        bars.append('line').attr('x1', x(p.x - p.sx)).attr('x2', x(p.x + p.sx))
          .attr('y1', y(p.y)).attr('y2', y(p.y)).attr('stroke', color);
      }
      if (p.sy) {
        bars.append('line').attr('x1', x(p.x)).attr('x2', x(p.x))
          .attr('y1', y(p.y - p.sy)).attr('y2', y(p.y + p.sy)).attr('stroke', color);
      }
      marks.append('circle').attr('class', p.used ? 'point' : 'point left-out')
        .attr('cx', x(p.x)).attr('cy', y(p.y)).attr('r', 3.5).attr('data-row', p.row)
        .attr('fill', p.used ? color : '#ffffff').attr('stroke', color).attr('stroke-width', 1.2)
        .append('title').text('row ' + p.row + (p.used ? '' : ' (left out)'));
    }
    if (legend) {
      legend(svg);
    }
    element.replaceChildren(svg.node());
  }

  // The points of the report for one plot: x and y by their keys, with sigmas where given.
  function pointsOf(points, xKey, yKey, sxKey, syKey, color) {
    return points.filter((p) => Number.isFinite(p[xKey]) && Number.isFinite(p[yKey]))
      .map((p) => ({x: p[xKey], y: p[yKey], sx: sxKey ? p[sxKey] : 0, sy: syKey ? p[syKey] : 0,
                    used: p.use, row: p.row, color: color ? color(p) : null}));
  }

  function temperatureLegend(color, low, high) {
    return (svg) => {
      const width = 120;
      const g = svg.append('g').attr('class', 'legend')
        .attr('transform', 'translate(' + (WIDTH - MARGIN.right - width - 10) + ',' +
                           (MARGIN.top + 10) + ')');
      const gradient = svg.append('defs').append('linearGradient').attr('id', 'fit-t-gradient');
      for (let k = 0; k <= 10; k++) {
        gradient.append('stop').attr('offset', k * 10 + '%')
          .attr('stop-color', color(low + (high - low) * k / 10));
      }
      g.append('rect').attr('width', width).attr('height', 8).attr('fill', 'url(#fit-t-gradient)');
      g.append('text').attr('y', 22).attr('fill', INK).attr('font-size', 11).text(Math.round(low) + ' K');
      g.append('text').attr('x', width).attr('y', 22).attr('text-anchor', 'end').attr('fill', INK)
        .attr('font-size', 11).text(Math.round(high) + ' K');
    };
  }

  function drawPlots(report, curves, kind) {
    const points = report.points;
    const figure = (id) => $(id).closest('figure');
    if (kind === 'ev') {
      plot('fit-plot-pv', {xLabel: 'V', yLabel: 'E', points: pointsOf(points, 'V', 'E', null, 'sigE'),
                           lines: [curves.ev]});
      plot('fit-plot-residuals', {xLabel: 'V', yLabel: 'Ecalc − E',
                                  points: pointsOf(points, 'V', 'dE', null, null)});
    } else if (kind === 'pvt') {
      const [low, high] = d3.extent(points, (p) => p.T);
      const color = temperatureColor(low, high);
      plot('fit-plot-pv', {
        xLabel: 'V', yLabel: 'P',
        points: pointsOf(points, 'V', 'P', 'sigV', 'sigP', (p) => color(p.T)),
        lines: curves.isotherms.map((line) => Object.assign({}, line, {
          color: color(line.T), label: line.T + ' K', kind: 'curve isotherm'})),
        legend: temperatureLegend(color, low, high)});
      plot('fit-plot-residuals', {xLabel: 'P', yLabel: 'weighted residual',
                                  points: pointsOf(points, 'P', 'wres', null, null, (p) => color(p.T))});
    } else {
      plot('fit-plot-pv', {xLabel: 'V', yLabel: 'P', points: pointsOf(points, 'V', 'P', 'sigV', 'sigP'),
                           lines: [curves.pv]});
      plot('fit-plot-residuals', {xLabel: 'P', yLabel: 'weighted residual',
                                  points: pointsOf(points, 'P', 'wres', null, null)});
    }
    const strain = kind === 'pv' && curves.ff !== undefined;
    figure('fit-plot-ff').hidden = !strain;
    if (strain) {
      plot('fit-plot-ff', {xLabel: 'f', yLabel: 'F', points: pointsOf(points, 'f', 'F', 'sigf', 'sigF'),
                           lines: [curves.ff]});
    }
    const ellipses = kind === 'pv' && curves.ellipses !== undefined && curves.ellipses.length > 0;
    figure('fit-plot-ellipses').hidden = !ellipses;
    if (ellipses) {
      plot('fit-plot-ellipses', {
        xLabel: 'K0', yLabel: "K'0",
        points: [{x: curves.center[0], y: curves.center[1], used: true, row: 'the fit'}],
        lines: curves.ellipses.map((e) => Object.assign({}, e, {
          color: POINT, label: 'Δχ² = ' + e.level, kind: 'curve ellipse'}))});
    }
  }

  // The SVG of a plot as a file: its text with the size of a paper's figure.
  function svgText(id) {
    const svg = $(id).querySelector('svg').cloneNode(true);
    svg.setAttribute('width', WIDTH * 1.5);
    svg.setAttribute('height', HEIGHT * 1.5);
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(svg);
  }

  function download(name, url) {
    const link = document.createElement('a');
    link.download = name;
    link.href = url;
    document.body.append(link);
    link.click();
    link.remove();
  }

  function downloadPlot(id, format) {
    const name = 'isoberg-' + id.replace('fit-plot-', '');
    const svg = svgText(id);
    const url = URL.createObjectURL(new Blob([svg], {type: 'image/svg+xml'}));
    if (format === 'svg') {
      download(name + '.svg', url);
      setTimeout(() => URL.revokeObjectURL(url), 0);
      return;
    }
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = WIDTH * PNG_SCALE;
      canvas.height = HEIGHT * PNG_SCALE;
      canvas.getContext('2d').drawImage(image, 0, 0, canvas.width, canvas.height);
      URL.revokeObjectURL(url);
      canvas.toBlob((png) => {
        const pngUrl = URL.createObjectURL(png);
        download(name + '.png', pngUrl);
        setTimeout(() => URL.revokeObjectURL(pngUrl), 0);
      }, 'image/png');
    };
    image.src = url;
  }

  function addPlotTools() {
    for (const figure of document.querySelectorAll('.fit-plots figure')) {
      const plotElement = figure.querySelector('.fit-plot');
      const tools = figure.querySelector('.fit-plot-tools');
      for (const format of ['svg', 'png']) {
        const button = document.createElement('button');
        button.type = 'button';
        button.id = plotElement.id + '-' + format;
        button.textContent = format.toUpperCase();
        button.setAttribute('aria-label', 'Download ' + plotElement.getAttribute('aria-label') +
                                          ' as ' + format.toUpperCase());
        button.addEventListener('click', () => downloadPlot(plotElement.id, format));
        tools.append(button);
      }
    }
  }

  // --- the fit -------------------------------------------------------------------------

  function setStatus(text, outcome) {
    const status = $('fit-status');
    status.textContent = text;
    status.classList.toggle('failed', outcome === 'failed');
    status.classList.toggle('converged', outcome === 'converged');
  }

  function refit() {
    scheduled = false;
    const data = $('fit-data').value;
    const command = commandOf();
    // A change event that changed nothing (a box left as it was) leaves the page as it is.
    const key = JSON.stringify([command, data]);
    if (key === fitted) {
      return;
    }
    fitted = key;
    clearMarks();
    if (data.trim() === '') {
      setStatus('No data yet: choose a file, drop one on the box or paste its text.', 'none');
      $('fit-results').hidden = true;
      shown = null;
      return;
    }
    if (command.problem) {
      mark(command.control, command.problem);
      failed(command.problem, false);
      return;
    }
    const result = run([...command.args, '--format', 'json'], data);
    if (result.exit !== 0) {
      const line = result.err.trim().split('\n').pop();
      const text = showFailure(line);
      // A file that does not read leaves nothing of another's fit on screen.
      failed(text, /^the data/.test(text));
      return;
    }
    const report = JSON.parse(result.out);
    const curves = JSON.parse(Module.fitCurves(result.out, command.kind));
    let orders = null;
    if (command.kind !== 'pvt' && formOf($('fit-eos').value).orders.length > 1) {
      const compared = run([...command.args, '--compare-orders', '--format', 'json'], data);
      orders = compared.exit === 0 ? JSON.parse(compared.out) : null;
    }
    shown = {report, curves, kind: command.kind, args: command.args};
    // The tables are made anew: the control that had the focus gets it back.
    const focused = document.activeElement ? document.activeElement.id : '';
    show(report, curves, orders, command.kind);
    if (focused && $(focused) && document.activeElement !== $(focused)) {
      $(focused).focus();
    }
    setStatus('Converged: ' + Object.entries(report.fit.esds).map(([key]) => key + ' ' +
              curves.texts[key]).join(', ') + '; chi²/dof ' + report.fit.chi2PerDof.toPrecision(6),
              'converged');
  }

  function failed(text, clear) {
    setStatus(text, 'failed');
    const results = $('fit-results');
    if (clear || shown === null) {
      results.hidden = true;
      shown = null;
    } else {
      results.classList.add('stale');
    }
  }

  function show(report, curves, orders, kind) {
    const results = $('fit-results');
    results.hidden = false;
    results.classList.remove('stale');
    showValues(curves.texts);
    showStatistics(report, kind);
    const covariance = report.model.covariance;
    matrixTable($('fit-covariance'), 'Covariance (' + covariance.esd + ')', covariance.parameters,
                covariance.matrix, 6);
    matrixTable($('fit-correlation'), 'Correlation', covariance.parameters,
                report.fit.correlation, 4);
    showOrders(orders);
    showPoints(report, kind);
    const model = JSON.stringify(report.model, null, 2) + '\n';
    $('fit-download-model').href = 'data:application/json;charset=utf-8,' +
                                   encodeURIComponent(model);
    drawPlots(report, curves, kind);
    // Once the frame that shows the fit is painted, the page says so (for its tests and
    // benchmarks).
    requestAnimationFrame(() => setTimeout(() => {
      document.dispatchEvent(new CustomEvent('isoberg-fit-drawn'));
    }));
  }

  function changed() {
    saveChoices();
    if (!scheduled) {
      scheduled = true;
      // At once, but one fit for the events of one change.
      queueMicrotask(refit);
    }
  }

  function loadFile(file) {
    file.text().then((text) => {
      $('fit-data').value = text;
      excluded.clear();
      refit();
    }, (error) => {
      setStatus('The file ' + file.name + ' could not be read: ' + error.message, 'failed');
    });
  }

  function toggleRow(row) {
    if (excluded.has(row)) {
      excluded.delete(row);
    } else {
      excluded.add(row);
    }
    changed();
  }

  function start() {
    choices = JSON.parse(Module.fitChoices());
    fillSelect($('fit-eos'), choices.forms.map((f) => [f.name, f.label]), false);
    fillSelect($('fit-thermal'), [['', 'None (one isotherm)'],
                                  ...choices.thermal.map((t) => [t.name, t.name + ': ' + t.label])], false);
    fillSelect($('fit-scale'), [['', 'None (the P column)'],
                                ...choices.scales.map((s) => [s, s])], false);
    $('fit-eos').value = 'birch-murnaghan';
    fillOrders();
    showForKind();
    fillParameters();
    restoreChoices();
    addPlotTools();

    $('fit-eos').addEventListener('change', () => { fillOrders(); fillParameters(); });
    $('fit-order').addEventListener('change', fillParameters);
    $('fit-kind').addEventListener('change', () => { showForKind(); fillParameters(); });
    $('fit-thermal').addEventListener('change', () => { showForKind(); fillParameters(); });
    for (const id of CHOICE_IDS) {
      $(id).addEventListener('input', changed);
      $(id).addEventListener('change', changed);
    }
    const parameters = $('fit-parameters');
    parameters.addEventListener('input', changed);
    parameters.addEventListener('change', (event) => {
      const row = parameterRows.find((r) => event.target.id === 'fit-refine-' + r.key);
      if (row) {
        updatePlaceholder(row);
      }
      changed();
    });
    $('fit-data').addEventListener('input', () => {
      excluded.clear();
      changed();
    });
    $('fit-file').addEventListener('change', () => {
      if ($('fit-file').files.length > 0) {
        loadFile($('fit-file').files[0]);
      }
    });
    const box = $('fit-data');
    box.addEventListener('dragover', (event) => {
      event.preventDefault();
      box.classList.add('dragging');
    });
    box.addEventListener('dragleave', () => box.classList.remove('dragging'));
    box.addEventListener('drop', (event) => {
      box.classList.remove('dragging');
      if (event.dataTransfer.files.length > 0) {
        event.preventDefault();
        loadFile(event.dataTransfer.files[0]);
      }
    });
    // A point of a plot, clicked, leaves its row out or takes it back.
    document.querySelector('.fit-plots').addEventListener('click', (event) => {
      const point = event.target.closest('circle[data-row]');
      if (point && /^\d+$/.test(point.dataset.row)) {
        toggleRow(Number(point.dataset.row));
      }
    });
    $('fit-points').addEventListener('click', (event) => {
      const tr = event.target.closest('tr[data-row]');
      if (tr) {
        event.preventDefault();
        toggleRow(Number(tr.dataset.row));
      }
    });
    $('fit-download-csv').addEventListener('click', () => {
      if (shown) {
        const csv = run([...shown.args, '--format', 'csv'], $('fit-data').value);
        $('fit-download-csv').href = 'data:text/csv;charset=utf-8,' + encodeURIComponent(csv.out);
      }
    });
    document.body.dataset.ready = 'true';
    refit();
  }

  // The plots drawn again from the fit on screen, without fitting: the floor of a redraw.
  function redraw() {
    if (shown) {
      drawPlots(shown.report, shown.curves, shown.kind);
    }
  }

  return {start, refit, redraw, svgText};
})();
