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
        remedy('Hold ' + row.label, () => { $('fit-refine-' + row.key).checked = false; });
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

  const PLOT_CONFIG = {displaylogo: false, responsive: true,
                       modeBarButtonsToRemove: ['toImage', 'select2d', 'lasso2d']};
  // A figure of a paper's width: 1800 x 1200 pixels for PNG (6 x 4 in at 300 dpi).
  const PAPER = {width: 900, height: 600};

  function layoutOf(x, y) {
    return {margin: {l: 64, r: 16, t: 12, b: 48}, showlegend: false,
            xaxis: {title: {text: x}, zeroline: false, mirror: true, showline: true, ticks: 'outside'},
            yaxis: {title: {text: y}, zeroline: false, mirror: true, showline: true, ticks: 'outside'},
            font: {family: 'DejaVu Sans, sans-serif', size: 13}, paper_bgcolor: '#ffffff',
            plot_bgcolor: '#ffffff'};
  }

  function column(points, key, used) {
    return points.filter((p) => p.use === used).map((p) => p[key]);
  }

  function pointsTrace(points, x, y, sx, sy, used, extra) {
    const trace = {type: 'scatter', mode: 'markers', x: column(points, x, used),
                   y: column(points, y, used), name: used ? 'used' : 'left out',
                   customdata: column(points, 'row', used),
                   hovertemplate: 'row %{customdata}: %{x}, %{y}<extra></extra>',
                   marker: {size: 7, symbol: used ? 'circle' : 'circle-open', color: '#1a5fb4'}};
    if (sx) {
      trace.error_x = {type: 'data', array: column(points, sx, used).map((v) => v || 0),
                       visible: true, thickness: 1, width: 0};
    }
    if (sy) {
      trace.error_y = {type: 'data', array: column(points, sy, used).map((v) => v || 0),
                       visible: true, thickness: 1, width: 0};
    }
    return Object.assign(trace, extra || {});
  }

  function lineTrace(curve, color, name) {
    return {type: 'scatter', mode: 'lines', x: curve.x, y: curve.y, name,
            line: {color: color || '#c01c28', width: 1.5}, hoverinfo: 'skip'};
  }

  // Blue at the lowest temperature to red at the highest.
  function temperatureColor(T, low, high) {
    const u = high > low ? (T - low) / (high - low) : 0;
    return 'rgb(' + Math.round(30 + 200 * u) + ',' + Math.round(60 + 40 * (1 - Math.abs(2 * u - 1))) +
           ',' + Math.round(220 - 190 * u) + ')';
  }

  function drawPlots(report, curves, kind) {
    const points = report.points;
    const draw = (id, traces, layout) => Plotly.react(id, traces, layout, PLOT_CONFIG);
    const figure = (id) => $(id).closest('figure');
    if (kind === 'ev') {
      draw('fit-plot-pv', [pointsTrace(points, 'V', 'E', null, 'sigE', true),
                           pointsTrace(points, 'V', 'E', null, 'sigE', false),
                           lineTrace(curves.ev, null, 'fit')], layoutOf('V', 'E'));
      draw('fit-plot-residuals', [pointsTrace(points, 'V', 'dE', null, null, true),
                                  pointsTrace(points, 'V', 'dE', null, null, false)],
           layoutOf('V', 'Ecalc - E'));
    } else if (kind === 'pvt') {
      const temperatures = points.map((p) => p.T);
      const low = Math.min(...temperatures);
      const high = Math.max(...temperatures);
      const traces = curves.isotherms.map((line) => lineTrace(line, temperatureColor(line.T, low, high),
                                                               line.T + ' K'));
      for (const used of [true, false]) {
        traces.push(pointsTrace(points, 'V', 'P', 'sigV', 'sigP', used, {
          marker: {size: 7, symbol: used ? 'circle' : 'circle-open', color: column(points, 'T', used),
                   cmin: low, cmax: high,
                   colorscale: [[0, temperatureColor(low, low, high)], [0.5, temperatureColor((low + high) / 2, low, high)],
                                [1, temperatureColor(high, low, high)]],
                   colorbar: used ? {title: {text: 'T (K)'}, thickness: 12} : undefined,
                   showscale: used}}));
      }
      draw('fit-plot-pv', traces, layoutOf('V', 'P'));
      draw('fit-plot-residuals', [pointsTrace(points, 'P', 'wres', null, null, true),
                                  pointsTrace(points, 'P', 'wres', null, null, false)],
           layoutOf('P', 'weighted residual'));
    } else {
      draw('fit-plot-pv', [pointsTrace(points, 'V', 'P', 'sigV', 'sigP', true),
                           pointsTrace(points, 'V', 'P', 'sigV', 'sigP', false),
                           lineTrace(curves.pv, null, 'fit')], layoutOf('V', 'P'));
      draw('fit-plot-residuals', [pointsTrace(points, 'P', 'wres', null, null, true),
                                  pointsTrace(points, 'P', 'wres', null, null, false)],
           layoutOf('P', 'weighted residual'));
    }
    const strain = kind === 'pv' && curves.ff !== undefined;
    figure('fit-plot-ff').hidden = !strain;
    if (strain) {
      const finite = points.filter((p) => typeof p.F === 'number' && typeof p.f === 'number');
      draw('fit-plot-ff', [pointsTrace(finite, 'f', 'F', 'sigf', 'sigF', true),
                           pointsTrace(finite, 'f', 'F', 'sigf', 'sigF', false),
                           lineTrace(curves.ff, null, 'fit')], layoutOf('f', 'F'));
    }
    const ellipses = kind === 'pv' && curves.ellipses !== undefined && curves.ellipses.length > 0;
    figure('fit-plot-ellipses').hidden = !ellipses;
    if (ellipses) {
      const traces = curves.ellipses.map((e) => lineTrace(e, '#1a5fb4', 'delta chi² ' + e.level));
      traces.push({type: 'scatter', mode: 'markers', x: [curves.center[0]], y: [curves.center[1]],
                   marker: {color: '#c01c28', size: 7}, hoverinfo: 'skip'});
      draw('fit-plot-ellipses', traces, layoutOf('K0', "K'0"));
    }
  }

  function addPlotTools() {
    for (const figure of document.querySelectorAll('.fit-plots figure')) {
      const plot = figure.querySelector('.fit-plot');
      const tools = figure.querySelector('.fit-plot-tools');
      for (const format of ['svg', 'png']) {
        const button = document.createElement('button');
        button.type = 'button';
        button.id = plot.id + '-' + format;
        button.textContent = format.toUpperCase();
        button.setAttribute('aria-label', 'Download ' + plot.getAttribute('aria-label') + ' as ' +
                                          format.toUpperCase());
        button.addEventListener('click', () => Plotly.downloadImage(plot, {
          format, width: PAPER.width, height: PAPER.height, scale: format === 'png' ? 2 : 1,
          filename: 'isoberg-' + plot.id.replace('fit-plot-', '')}));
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

  return {start, refit};
})();
