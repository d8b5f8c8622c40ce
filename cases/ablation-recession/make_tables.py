#!/usr/bin/env python3
"""Writes the property tables of cases/ablation-recession into the current
folder: virgin.tbl and char.tbl (the solid, against temperature), gas.tbl
(the pyrolysis gas, against pressure and temperature) and bprime.tbl (the
surface: B'c and the wall enthalpy against wall temperature, blowing rate and
pressure). The enthalpies are the integrals of the heat capacities (trapezoids
between the rows) from 298 K; the virgin solid lies 1.5 MJ/kg below the char,
which is what pyrolysis absorbs."""

T_SOLID = [300, 500, 800, 1200, 1600, 2000, 2500, 3000, 4000]


def solid(path, h0, cp_at, k_at, title):
    with open(path, "w") as out:
        out.write("/ %s: T [K], cp [J/(kg K)], h [J/kg], kx, ky, kz [W/(m K)], two unused columns\n" % title)
        h, T_prev, cp_prev = h0 + cp_at(298) * (300 - 298), 300, cp_at(300)
        for T in T_SOLID:
            cp = cp_at(T)
            h += 0.5 * (cp + cp_prev) * (T - T_prev)
            T_prev, cp_prev = T, cp
            k = k_at(T)
            out.write("%5d %7.1f %12.1f %6.3f %6.3f %6.3f 0 0\n" % (T, cp, h, k, k, k))


def gas(path):
    # nu = mu / rho with rho = p / (R T): the Darcy mobility K / nu.
    R, cp = 400.0, 2000.0
    with open(path, "w") as out:
        out.write("/ pyrolysis gas: p [Pa], T [K], unused, h [J/kg], mu [Pa s], rho [kg/m3]; T fastest\n")
        for p in (1e3, 1e5, 1e7):
            for T in (300, 500, 1000, 1500, 2000, 3000, 4000):
                mu = 1.5e-5 * (T / 300.0) ** 0.7
                out.write("%8.0e %5d 0 %10.1f %.4e %.6e\n" % (p, T, cp * (T - 298), mu, p / (R * T)))


def bprime(path):
    # Char consumption starts with oxidation near 800 K and reaches the
    # diffusion limit above 2000 K; it does not depend on the blowing.
    Bc = {300: 0.0, 800: 0.0, 1200: 0.08, 2000: 0.17, 3000: 0.18, 4000: 0.2}
    with open(path, "w") as out:
        out.write("/ surface: T_w [K], B'g, p [Pa], B'c, h_w [J/kg]; T_w fastest, p slowest\n")
        for p in (1e4, 1e6):
            for Bg in (0.0, 1.0, 10.0):
                for T, bc in Bc.items():
                    out.write("%5d %4.1f %8.0e %5.3f %10.1f\n" % (T, Bg, p, bc, 1100.0 * (T - 298)))


solid("virgin.tbl", -1.5e6, lambda T: 1100.0 + 0.25 * (T - 300), lambda T: 0.35 + 5e-5 * (T - 300), "virgin solid")
solid("char.tbl", 0.0, lambda T: 800.0 + 0.3 * (T - 300), lambda T: 0.8 + 3e-4 * (T - 300), "char")
gas("gas.tbl")
bprime("bprime.tbl")
