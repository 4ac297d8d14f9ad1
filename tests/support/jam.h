// Sixteen disks in a cluster that keeps shoving itself apart and never comes
// to rest, found by a random search: disks 1..16 as x, y, speed, angle and
// whether on the board.
#pragma once

inline const Real kJam[17][5] = {
    {},
    {0xa.c2836235ce68p+4, 0x8.3e3e5d8b4dffp+5, 0xa.3112c2bb4f478p-2, 0xa.95a45f9513d98p-3, 1},
    {0x9.80451d53aad4p+4, 0xf.0453354ff905p+4, 0, 0xc.0bc84d2882d08p-1, 1},
    {0x9.6c9802a65ff28p+4, 0xf.33c1f2e15a1p+4, 0, 0xd.f9d9fe71727a8p-1, 1},
    {0xb.ee4fa38fecb8p+4, 0xe.530e492c745ap+4, 0, 0x9.5c297f21991fp-1, 1},
    {0x9.5f622c86609f8p+4, 0xf.0e77e1e60c21p+4, 0, 0xc.6a24ef1ec978p-1, 1},
    {0x9.a5920295dcf68p+4, 0xe.0684bb4c2c0ap+4, 0, 0xe.67bb49a1ae12p-2, 1},
    {0x9.899c8e4d59398p+4, 0xd.bd970043be8p+4, 0, 0x8.12f834c29fa18p-2, 1},
    {0xa.f0f6b89c9c07p+4, 0xe.77bcdd985edp+4, 0, 0xd.d84b8abbc1798p-1, 1},
    {0x9.faaf8424288ap+4, 0x8.1d403edb544dp+5, 0, 0xe.9267e3e53bdc8p-2, 1},
    {0x9.31c96152a9e3p+4, 0xe.3547939d54618p+4, 0, 0xb.d30b414321d78p-2, 1},
    {0xb.f4e3682624e58p+4, 0xf.06ca28983eebp+4, 0xe.9be5b63a51dp-1, 0xd.62dda650036bp-1, 1},
    {0x8.ec5fe49a6f2a8p+4, 0x8.2433af0dc6838p+5, 0, 0xc.1ca3e6ad2329p-1, 1},
    {0x9.5fc7744ae2088p+4, 0x8.33af6f35abc9p+5, 0, 0xa.5caa8bddb113p-2, 1},
    {0x8.94d3d7c7d1128p+4, 0xf.4b5851217916p+4, 0, 0xb.cef4bef6f175p-1, 1},
    {0x9.3dc18c3e7392p+4, 0x8.3180543238218p+5, 0, 0x8.4ec05dc9d75fp-1, 0},
    {0xb.3924d92be8f9p+4, 0xe.b50c320ae2adp+4, 0, 0xc.8826219fba338p-1, 0},
};
