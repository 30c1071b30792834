// The console's way to the HTTP API: the same routes and the same bearer
// token as any program. The token is kept in this tab's session storage
// only: never in a cookie (a request from another site carries nothing) and
// never in the address.
//
// Jobs are followed by polling GET /v1/jobs/{id}: each poll is a short
// request, so following a long write holds none of the server's threads and
// none of the connections one address may keep open, as a server-sent event
// stream per job would.

const TOKEN_KEY = 'tillora.token';
const POLL_MS = 250;

export const token = {
  get: () => sessionStorage.getItem(TOKEN_KEY) ?? '',
  set: (value) => sessionStorage.setItem(TOKEN_KEY, value),
  clear: () => sessionStorage.removeItem(TOKEN_KEY),
};

// The path of a register, and of a page under it, each part escaped.
export function registerPath(name) {
  return '/v1/registers/' + encodeURIComponent(name);
}

// Told of every 401, so that the console asks for the token again.
let onUnauthorized = () => {};
export function whenUnauthorized(handler) {
  onUnauthorized = handler;
}

// {status, body, location}; body is the answer's JSON (null when none).
export async function call(method, path, body, {background = false} = {}) {
  const headers = {Accept: 'application/json'};
  const secret = token.get();
  if (secret) headers.Authorization = 'Bearer ' + secret;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (background) headers.Prefer = 'respond-async';
  let response;
  try {
    response = await fetch(path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      credentials: 'omit',
      cache: 'no-store',
      redirect: 'error',
    });
  } catch (e) {
    return {status: 0, body: errorBody('The server cannot be reached: ' + e.message)};
  }
  let json = null;
  try {
    json = await response.json();
  } catch {
    json = null;
  }
  if (response.status === 401) onUnauthorized();
  return {status: response.status, body: json, location: response.headers.get('Location')};
}

function errorBody(text) {
  return {error: {message: text, code: 'console'}};
}

// The message of an answer that is not a success.
export function errorText(answer) {
  return answer.body?.error?.message ?? `The server answered ${answer.status}.`;
}

// The jobs this tab started, newest first; each listener hears every change.
export const jobs = [];
const jobListeners = new Set();
export function onJobs(listener) {
  jobListeners.add(listener);
  return () => jobListeners.delete(listener);
}
function tellJobs() {
  for (const listener of jobListeners) listener(jobs);
}

// Progress of a job between polls: rows per second and time left, from the
// rows done since the first poll that saw the job running.
class JobFollower {
  constructor(label) {
    this.entry = {label, state: 'queued', done: 0, total: null, rate: null, left: null, status: null};
    jobs.unshift(this.entry);
    tellJobs();
  }
  seen(job) {
    const rows = job.rows ?? {};
    const now = performance.now();
    if (job.state === 'running' && this.since === undefined) {
      this.since = now;
      this.doneAtStart = rows.done ?? 0;
    }
    Object.assign(this.entry, {state: job.state, done: rows.done ?? 0, total: rows.total ?? null});
    if (this.since !== undefined && now > this.since) {
      const rate = ((rows.done ?? 0) - this.doneAtStart) / ((now - this.since) / 1000);
      this.entry.rate = rate > 0 ? rate : null;
      this.entry.left =
        rate > 0 && rows.total ? Math.max(0, (rows.total - (rows.done ?? 0)) / rate) : null;
    }
    tellJobs();
  }
  ended(status) {
    Object.assign(this.entry, {state: status >= 200 && status < 300 ? 'done' : 'failed', status});
    this.entry.left = null;
    tellJobs();
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs a queued route in the background and follows its job to its end;
// answers as the route would have ({status, body}). `progress(entry)` hears
// each poll.
export async function runJob(label, method, path, body, progress = () => {}) {
  const first = await call(method, path, body, {background: true});
  // Refused before anything was queued: no job.
  if (first.status !== 202 || !first.location) return first;
  const follower = new JobFollower(label);
  let job = first.body;
  for (;;) {
    follower.seen(job);
    progress(follower.entry);
    if (job.result) {
      follower.ended(job.result.status);
      return {status: job.result.status, body: job.result.body};
    }
    if (job.state === 'done' || job.state === 'failed') {
      follower.ended(0);
      return {status: 0, body: errorBody('The job ended without an answer.')};
    }
    await pause(POLL_MS);
    const next = await call('GET', first.location);
    if (next.status !== 200) {
      follower.ended(next.status);
      return next;
    }
    job = next.body;
  }
}

// "row 12 of 300 · 45 rows/s · 6 s left", as far as the job tells it.
export function progressText(entry) {
  if (entry.state === 'queued') return 'waiting for the register';
  const parts = [];
  if (entry.total) parts.push(`row ${entry.done} of ${entry.total}`);
  else if (entry.done) parts.push(`row ${entry.done}`);
  if (entry.rate) parts.push(`${Math.round(entry.rate)} rows/s`);
  if (entry.left !== null && entry.left !== undefined && entry.state === 'running')
    parts.push(`${Math.ceil(entry.left)} s left`);
  return parts.join(' · ');
}
