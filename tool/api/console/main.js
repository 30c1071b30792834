// The console's start: the screen the address names, the sign-in whenever
// the server refuses the token, and the jobs of this tab at the foot.
import {jobs, onJobs, progressText, token, whenUnauthorized} from './api.js';
import {el, show} from './dom.js';
import * as screens from './screens.js';

function route() {
  const parts = location.hash.replace(/^#\/?/, '').split('/').filter(Boolean).map(decodeURIComponent);
  document.getElementById('sign-out').hidden = !token.get();
  if (parts[0] === 'registers' && parts.length === 2) screens.pages(parts[1]);
  else if (parts[0] === 'registers' && parts.length === 4 && (parts[2] === 'pages' || parts[2] === 'reports'))
    screens.page(parts[1], parts[2], parts[3]);
  else screens.registers();
}

function drawJobs(list) {
  show(
    document.getElementById('jobs'),
    ...list.slice(0, 20).map((job) =>
      el(
        'li',
        {class: 'job ' + job.state},
        el('span', {class: 'label'}, job.label),
        ' — ',
        el('span', {class: 'state'}, job.state),
        job.status ? ` (${job.status})` : '',
        ' ',
        el('span', {class: 'rows'}, progressText(job)),
      ),
    ),
  );
}

whenUnauthorized(() => {
  const had = token.get();
  token.clear();
  document.getElementById('sign-out').hidden = true;
  screens.signIn(had ? 'The server refused this token.' : '');
});

document.getElementById('sign-out').addEventListener('click', () => {
  token.clear();
  screens.signIn('');
});
// Leaving a page whose changed rows are not written asks first.
let shownHash = location.hash;
window.addEventListener('hashchange', () => {
  const count = screens.unwritten();
  if (count && location.hash !== shownHash &&
      !confirm(`${count} changed rows are not written to the register. Leave them?`)) {
    history.replaceState(null, '', shownHash || '#/');
    return;
  }
  shownHash = location.hash;
  route();
});
window.addEventListener('beforeunload', (e) => {
  if (screens.unwritten()) e.preventDefault();
});
onJobs(drawJobs);
drawJobs(jobs);
route();
