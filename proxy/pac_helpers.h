// The helper functions every proxy auto-configuration script may call,
// written in JavaScript on top of the host functions the engine provides:
// __host.isResolvable(h), __host.dnsResolve(h) (text or null),
// __host.myIpAddress(), __host.isInNet(a, n, m), __host.isInNetEx(a, p) and
// __host.now(gmt) ([year, month 0-11, day, hours, minutes, seconds,
// weekday 0 Sunday] of the engine's clock).
#ifndef LIMN_PROXY_PAC_HELPERS_H
#define LIMN_PROXY_PAC_HELPERS_H

namespace limn::module {

// Evaluated once as a function of the global object and __host, so every helper keeps host in its
// closure after __host is deleted. The time functions drop a trailing "GMT" argument and ask
// host.now for UTC fields when it is present. inRange wraps: weekdayRange('FRI', 'MON') on a
// Sunday tests 0 >= 5 || 0 <= 1, which is true. dateRange weighs fields into one number, so
// ('DEC', 31) gives 11*100+31 = 1131, and ranges with a year do not wrap. timeRange(9, 17) accepts
// hours 9 through 16, since the end becomes (17+23)%24 = 16.
inline constexpr const char* kPacHelpers = R"js(
(function (global, host) {
  var DAYS = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
  var MONTHS = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];

  function isDotted(text) {
    return /^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(String(text));
  }
  // The trailing "GMT" of the time functions: [arguments without it, gmt].
  function splitGmt(args) {
    var list = Array.prototype.slice.call(args);
    var gmt = list.length > 0 && String(list[list.length - 1]).toUpperCase() === 'GMT';
    if (gmt) list.pop();
    return [list, gmt];
  }
  // Inclusive range check that wraps past the end (FRI..MON, NOV..FEB).
  function inRange(value, from, to) {
    return from <= to ? (value >= from && value <= to) : (value >= from || value <= to);
  }

  global.isPlainHostName = function (h) { return String(h).indexOf('.') < 0; };
  global.dnsDomainIs = function (h, domain) {
    h = String(h); domain = String(domain);
    return h.length >= domain.length && h.substring(h.length - domain.length) === domain;
  };
  global.localHostOrDomainIs = function (h, hostdom) {
    h = String(h); hostdom = String(hostdom);
    if (h === hostdom) return true;
    return h.indexOf('.') < 0 && hostdom.indexOf(h + '.') === 0;
  };
  global.dnsDomainLevels = function (h) { return String(h).split('.').length - 1; };
  global.shExpMatch = function (str, pattern) {
    var re = String(pattern).replace(/[.+^${}()|[\]\\\/]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
    return new RegExp('^' + re + '$').test(String(str));
  };

  global.isResolvable = function (h) { return host.isResolvable(String(h)); };
  global.isResolvableEx = function (h) { return host.isResolvableEx(String(h)); };
  global.dnsResolve = function (h) { return host.dnsResolve(String(h)); };
  global.dnsResolveEx = function (h) { var a = host.dnsResolveEx(String(h)); return a === null ? '' : a; };
  global.myIpAddress = function () { return host.myIpAddress(); };
  global.myIpAddressEx = function () { return host.myIpAddressEx(); };
  global.isInNet = function (h, pattern, mask) {
    var address = isDotted(h) ? String(h) : host.dnsResolve(String(h));
    if (address === null) return false;
    return host.isInNet(address, String(pattern), String(mask));
  };
  global.isInNetEx = function (h, prefix) {
    var address = isDotted(h) ? String(h) : host.dnsResolveEx(String(h));
    if (address === null) return false;
    return host.isInNetEx(address, String(prefix));
  };
  global.sortIpAddressList = function (list) { return false; };
  global.getClientVersion = function () { return '1.0'; };

  global.weekdayRange = function () {
    var a = splitGmt(arguments), list = a[0];
    var today = host.now(a[1])[6];
    var from = DAYS.indexOf(String(list[0]).toUpperCase());
    if (from < 0) return false;
    if (list.length < 2) return today === from;
    var to = DAYS.indexOf(String(list[1]).toUpperCase());
    return to >= 0 && inRange(today, from, to);
  };

  // Each value is a day (1-31), a month name or a year (four digits); the
  // first half of the values is the start, the second half the end.
  global.dateRange = function () {
    var a = splitGmt(arguments), list = a[0], now = host.now(a[1]);
    if ([1, 2, 4, 6].indexOf(list.length) < 0) return false;
    function kind(v) {
      if (typeof v === 'string' && MONTHS.indexOf(v.toUpperCase()) >= 0) return 'month';
      var n = Number(v);
      if (n !== Math.floor(n)) return '';
      if (n >= 1 && n <= 31) return 'day';
      if (n >= 1000) return 'year';
      return '';
    }
    function field(k, v) { return k === 'month' ? MONTHS.indexOf(String(v).toUpperCase()) : Number(v); }
    var half = list.length === 1 ? 1 : list.length / 2;
    var kinds = [];
    for (var i = 0; i < half; i++) {
      kinds.push(kind(list[i]));
      if (kinds[i] === '' || (list.length > 1 && kind(list[half + i]) !== kinds[i])) return false;
    }
    // Year, month and day weighed into one number, in that order.
    function weigh(values) {
      var w = 0;
      ['year', 'month', 'day'].forEach(function (k) {
        var at = kinds.indexOf(k);
        if (at >= 0) w = w * (k === 'year' ? 1 : 100) + values[k][at];
      });
      return w;
    }
    function pick(offset) {
      var v = { year: [], month: [], day: [] };
      for (var j = 0; j < half; j++) v[kinds[j]][j] = field(kinds[j], list[offset + j]);
      return v;
    }
    var current = { year: [], month: [], day: [] };
    for (var j = 0; j < half; j++) current[kinds[j]][j] = kinds[j] === 'year' ? now[0] : kinds[j] === 'month' ? now[1] : now[2];
    var value = weigh(current), from = weigh(pick(0));
    if (list.length === 1) return value === from;
    var to = weigh(pick(half));
    return kinds.indexOf('year') >= 0 ? (value >= from && value <= to) : inRange(value, from, to);
  };

  // timeRange(h), (h1, h2), (h1, m1, h2, m2), (h1, m1, s1, h2, m2, s2):
  // one hour is that whole hour; two hours run from h1:00:00 up to (not
  // into) h2; minutes and seconds bound inclusively.
  global.timeRange = function () {
    var a = splitGmt(arguments), list = a[0].map(Number), now = host.now(a[1]);
    var seconds = now[3] * 3600 + now[4] * 60 + now[5];
    for (var i = 0; i < list.length; i++) if (list[i] !== Math.floor(list[i]) || list[i] < 0) return false;
    switch (list.length) {
      case 1: return now[3] === list[0];
      case 2: return list[0] === list[1] ? now[3] === list[0] : inRange(now[3], list[0], (list[1] + 23) % 24);
      case 4: return inRange(seconds, list[0] * 3600 + list[1] * 60, list[2] * 3600 + list[3] * 60 + 59);
      case 6: return inRange(seconds, list[0] * 3600 + list[1] * 60 + list[2], list[3] * 3600 + list[4] * 60 + list[5]);
    }
    return false;
  };
})(this, __host);
)js";

}  // namespace limn::module

#endif
