// The console's screens: the sign-in, the registers, a register's pages,
// and a page as a grid. Each draws into the main element; a screen left
// behind (the address changed) stops drawing.
import {call, errorText, progressText, registerPath, runJob, token} from './api.js';
import {el, message, show} from './dom.js';
import {Grid} from './grid.js';

const screen = () => document.getElementById('screen');
const crumbs = () => document.getElementById('crumbs');

let drawn = 0; // the screen now shown; an older one's late answers are dropped
let timer = null;
let pending = () => 0;

// How many changed rows of the screen shown are not written to the register.
export const unwritten = () => pending();

function begin(...trail) {
  drawn += 1;
  clearInterval(timer);
  timer = null;
  pending = () => 0;
  show(crumbs(), ...trail.flatMap((c, i) => (i ? [' › ', c] : [c])));
  return drawn;
}
const current = (mine) => mine === drawn;

export const link = (hash, text, props = {}) => el('a', {href: hash, ...props}, text);
const registerHash = (name) => '#/registers/' + encodeURIComponent(name);
const pageHash = (name, kind, page) =>
  registerHash(name) + '/' + kind + '/' + encodeURIComponent(page);

export function signIn(reason) {
  begin('Sign in');
  const input = el('input', {
    id: 'token',
    type: 'password',
    autocomplete: 'off',
    required: true,
    'aria-label': 'Token',
  });
  const form = el(
    'form',
    {id: 'sign-in-form', class: 'sign-in'},
    el('label', {for: 'token'}, 'Token of this server'),
    input,
    el('button', {id: 'sign-in', type: 'submit'}, 'Sign in'),
    el(
      'p',
      {class: 'note'},
      'The token is the first line of the file given to serve --token-file. ' +
        'It is kept in this tab only, until the tab is closed.',
    ),
  );
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    token.set(input.value.trim());
    window.dispatchEvent(new HashChangeEvent('hashchange'));
  });
  show(screen(), reason ? message('error', reason) : null, form);
  input.focus();
}

function registerState(reg) {
  if (!reg.busy) return reg.waiting ? `idle, ${reg.waiting} waiting` : 'idle';
  const running = reg.running ?? {};
  const rows = running.rows ?? {};
  let text = 'busy: ' + (running.operation ?? 'an operation');
  if (rows.total) text += `, row ${rows.done} of ${rows.total}`;
  if (reg.waiting) text += `, ${reg.waiting} waiting`;
  return text;
}

export async function registers() {
  const mine = begin('Registers');
  const table = el('table', {id: 'registers', class: 'list'});
  const status = el('p', {class: 'note', role: 'status'});
  show(screen(), el('h2', {}, 'Registers'), table, status);
  const refresh = async () => {
    const answer = await call('GET', '/v1/registers');
    if (!current(mine)) return;
    if (answer.status !== 200) {
      if (answer.status !== 401) show(status, errorText(answer));
      return;
    }
    show(
      table,
      el(
        'thead',
        {},
        el('tr', {}, ...['Register', 'Model', 'Server', 'ECR', 'State'].map((t) => el('th', {scope: 'col'}, t))),
      ),
      el(
        'tbody',
        {},
        ...answer.body.registers.map((reg) =>
          el(
            'tr',
            {class: reg.busy ? 'register busy' : 'register', dataset: {name: reg.name}},
            el('td', {}, link(registerHash(reg.name), reg.name)),
            el('td', {}, reg.model),
            el('td', {}, `${reg.server}:${reg.port}`),
            el('td', {}, String(reg.ecr)),
            el('td', {class: 'state'}, registerState(reg)),
          ),
        ),
      ),
    );
    show(status, `Updated ${new Date().toLocaleTimeString()}.`);
  };
  await refresh();
  if (current(mine)) timer = setInterval(refresh, 2000);
}

const GROUP_TITLES = {programming: 'Programming', settings: 'Settings', reports: 'Reports'};

export async function pages(name) {
  const mine = begin(link('#/', 'Registers'), name);
  show(screen(), el('h2', {}, name), message('note', 'Loading the pages…'));
  const answer = await call('GET', registerPath(name) + '/pages');
  if (!current(mine)) return;
  if (answer.status !== 200) {
    if (answer.status !== 401) show(screen(), el('h2', {}, name), message('error', errorText(answer)));
    return;
  }
  const groups = new Map();
  for (const page of answer.body.pages) {
    if (!groups.has(page.group)) groups.set(page.group, []);
    groups.get(page.group).push(page);
  }
  show(
    screen(),
    el('h2', {}, name),
    el('p', {class: 'note'}, 'Model: ', answer.body.model),
    ...[...groups].map(([group, list]) =>
      el(
        'section',
        {class: 'pages', dataset: {group}},
        el('h3', {}, GROUP_TITLES[group] ?? group),
        el(
          'ul',
          {},
          ...list.map((page) =>
            el(
              'li',
              {},
              link(pageHash(name, group === 'reports' ? 'reports' : 'pages', page.page), page.title, {
                dataset: {page: page.page},
              }),
            ),
          ),
        ),
      ),
    ),
  );
}

// kind: 'pages' (editable) or 'reports' (read only).
export async function page(name, kind, pageName) {
  const mine = begin(link('#/', 'Registers'), link(registerHash(name), name), pageName);
  const path = registerPath(name) + '/' + kind + '/' + encodeURIComponent(pageName);
  const editable = kind === 'pages';
  const title = el('h2', {}, pageName);
  const status = el('p', {id: 'status', class: 'note', role: 'status'});
  const progress = el('p', {id: 'progress', class: 'progress', hidden: true});
  const readButton = el('button', {id: 'read', type: 'button'}, 'Read again');
  const writeButton = el('button', {id: 'write', type: 'button', disabled: true, hidden: !editable}, 'Write changed rows');
  const filter = el('input', {id: 'filter', type: 'search', placeholder: 'Filter', 'aria-label': 'Filter'});
  const shown = el('span', {id: 'shown', class: 'note'});
  const holder = el('div', {class: 'grid-holder'});
  show(screen(), title, el('div', {class: 'toolbar'}, readButton, writeButton, filter, shown), progress, status, holder);
  let grid = null;
  pending = () => (grid ? grid.changed.size : 0);

  const say = (kind, text) => {
    status.className = kind;
    status.textContent = text;
  };
  const following = (entry) => {
    if (!current(mine)) return;
    progress.hidden = false;
    progress.textContent = `${entry.label}: ${progressText(entry)}`;
  };
  const countShown = () => {
    if (grid) shown.textContent = `${grid.filter(filter.value)} of ${grid.rows.length} rows shown`;
  };
  const changesCounted = () => {
    const count = grid ? grid.changed.size : 0;
    writeButton.disabled = count === 0;
    writeButton.textContent = count ? `Write changed rows (${count})` : 'Write changed rows';
  };
  const busy = (yes) => {
    readButton.disabled = yes;
    writeButton.disabled = yes || !grid || grid.changed.size === 0;
  };

  const read = async () => {
    busy(true);
    say('note', 'Reading from the register…');
    const answer = await runJob(`read ${pageName}`, 'GET', path, undefined, following);
    if (!current(mine)) return;
    progress.hidden = true;
    busy(false);
    if (answer.status !== 200) {
      if (answer.status !== 401) say('error', errorText(answer));
      return;
    }
    title.textContent = answer.body.title;
    grid = new Grid(answer.body.columns, answer.body.rows, editable);
    grid.onChange(changesCounted);
    show(holder, grid.table);
    countShown();
    changesCounted();
    say('note', withNotes(`${answer.body.rows.length} rows read.`, answer.body));
  };

  const write = async () => {
    const changes = grid.changes();
    if (!changes.length) return;
    busy(true);
    grid.clearProblems();
    say('note', `Writing ${changes.length} changed rows…`);
    // Only the changed fields of the changed rows, each named by its first
    // column; a page that does not write single rows (405) is written whole.
    const key = grid.columns[0].field;
    const patch = changes.map((c) =>
      Object.fromEntries([[key, c.row[key]], ...c.fields.map((f) => [f, c.row[f]])]),
    );
    let lineOf = (row) => changes[row]?.index;
    let answer = await runJob(`write ${pageName}`, 'PATCH', path, {rows: patch}, following);
    if (answer.status === 405 && current(mine)) {
      lineOf = (row) => row;
      answer = await runJob(`write ${pageName}`, 'PUT', path, {rows: grid.rows}, following);
    }
    if (!current(mine)) return;
    progress.hidden = true;
    busy(false);
    if (answer.status === 200) {
      grid.accept();
      say('note', withNotes(`${changes.length} changed rows written.`, answer.body));
      return;
    }
    const refused = answer.body?.error?.rows;
    if (answer.status === 422 && Array.isArray(refused))
      grid.showProblems(refused.map((p) => ({index: lineOf(p.row), field: p.field, message: p.message})));
    if (answer.status !== 401) say('error', errorText(answer));
  };

  readButton.addEventListener('click', read);
  writeButton.addEventListener('click', write);
  filter.addEventListener('input', countShown);
  await read();
}

function withNotes(text, body) {
  const notes = Array.isArray(body?.notes) ? body.notes : [];
  return [text, ...notes].join(' ');
}
