// A page's rows as a grid: one line per row, its cells the page's columns.
// Cells of an editable page are edited in place (click, or Enter on a
// focused cell; Enter or leaving the cell keeps the text, Escape takes it
// back); the first column names the row and is not edited. A changed cell
// and its line are marked; problems the server names are shown on their
// line. Every value is shown as text.
import {el, show} from './dom.js';

export class Grid {
  // columns: [{field, title}]; rows: [{FIELD: TEXT}] as the API reads them.
  constructor(columns, rows, editable) {
    this.columns = columns;
    this.rows = rows.map((row) => ({...row}));
    this.original = rows.map((row) => ({...row}));
    this.editable = editable;
    this.changed = new Map(); // row index -> Set of fields
    this.listeners = new Set();
    this.table = el('table', {id: 'grid', class: 'grid'});
    this.lines = [];
    this.render();
  }

  onChange(listener) {
    this.listeners.add(listener);
  }

  render() {
    const head = el(
      'tr',
      {},
      el('th', {class: 'mark', title: 'Changed'}, ''),
      ...this.columns.map((c) => el('th', {scope: 'col', title: c.field}, c.title)),
      el('th', {class: 'problem'}, 'Problem'),
    );
    const body = el('tbody');
    this.lines = this.rows.map((row, index) => {
      const line = el(
        'tr',
        {dataset: {row: String(index)}},
        el('td', {class: 'mark'}),
        ...this.columns.map((c, i) =>
          el(
            'td',
            {
              class: this.editable && i > 0 ? 'cell editable' : 'cell',
              dataset: {field: c.field},
              tabindex: this.editable && i > 0 ? '0' : undefined,
            },
            row[c.field] ?? '',
          ),
        ),
        el('td', {class: 'problem'}),
      );
      body.append(line);
      return line;
    });
    if (this.editable) {
      body.addEventListener('click', (e) => this.startFromEvent(e));
      body.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' && e.target.matches('td.editable')) {
          e.preventDefault();
          this.startFromEvent(e);
        }
      });
    }
    show(this.table, el('thead', {}, head), body);
  }

  startFromEvent(e) {
    const cell = e.target.closest('td.editable');
    if (cell && !cell.querySelector('input')) this.edit(cell);
  }

  edit(cell) {
    const index = Number(cell.parentElement.dataset.row);
    const field = cell.dataset.field;
    const input = el('input', {type: 'text', 'aria-label': field});
    input.value = this.rows[index][field] ?? '';
    let done = false;
    const finish = (keep) => {
      if (done) return;
      done = true;
      const text = keep ? input.value : this.rows[index][field] ?? '';
      cell.textContent = text;
      if (keep) this.set(index, field, text);
      cell.focus();
    };
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        finish(true);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        finish(false);
      }
    });
    input.addEventListener('blur', () => finish(true));
    show(cell, input);
    input.focus();
    input.select();
  }

  // Sets a cell's text and marks it when it differs from what was read.
  set(index, field, text) {
    this.rows[index][field] = text;
    const fields = this.changed.get(index) ?? new Set();
    if (text === (this.original[index][field] ?? '')) fields.delete(field);
    else fields.add(field);
    if (fields.size) this.changed.set(index, fields);
    else this.changed.delete(index);
    const line = this.lines[index];
    line.querySelector(`td[data-field="${CSS.escape(field)}"]`).classList.toggle('changed', fields.has(field));
    line.classList.toggle('changed', fields.size > 0);
    line.querySelector('td.mark').textContent = fields.size ? '•' : '';
    for (const listener of this.listeners) listener();
  }

  // [{index, row, fields}] of the changed rows, in the grid's order.
  changes() {
    return [...this.changed.keys()]
      .sort((a, b) => a - b)
      .map((index) => ({index, row: this.rows[index], fields: [...this.changed.get(index)]}));
  }

  // After a write: what the grid holds is what the register holds.
  accept() {
    for (const index of this.changed.keys()) {
      this.original[index] = {...this.rows[index]};
      const line = this.lines[index];
      line.classList.remove('changed');
      line.querySelector('td.mark').textContent = '';
      for (const cell of line.querySelectorAll('td.changed')) cell.classList.remove('changed');
    }
    this.changed.clear();
    for (const listener of this.listeners) listener();
  }

  // problems: [{index, field, message}]; earlier problems go.
  showProblems(problems) {
    this.clearProblems();
    for (const p of problems) {
      const line = this.lines[p.index];
      if (!line) continue;
      line.classList.add('refused');
      const where = line.querySelector('td.problem');
      where.textContent = (where.textContent ? where.textContent + '; ' : '') +
        (p.field ? `${p.field}: ${p.message}` : p.message);
      const cell = p.field && line.querySelector(`td[data-field="${CSS.escape(p.field)}"]`);
      if (cell) cell.classList.add('refused');
    }
    const first = problems.map((p) => this.lines[p.index]).find(Boolean);
    if (first) first.scrollIntoView({block: 'center'});
  }

  clearProblems() {
    for (const line of this.table.querySelectorAll('tr.refused')) {
      line.classList.remove('refused');
      line.querySelector('td.problem').textContent = '';
      for (const cell of line.querySelectorAll('td.refused')) cell.classList.remove('refused');
    }
  }

  // Shows only the lines with `text` in a cell (case aside); the count shown.
  filter(text) {
    const wanted = text.trim().toLocaleLowerCase();
    let shown = 0;
    this.lines.forEach((line, index) => {
      const row = this.rows[index];
      const match =
        !wanted ||
        this.columns.some((c) => String(row[c.field] ?? '').toLocaleLowerCase().includes(wanted));
      line.hidden = !match;
      if (match) shown += 1;
    });
    return shown;
  }
}
